#pragma once
#include <cstdint>

namespace engine {

/// The clock of the running game, advanced once per frame by the engine.
struct Time {
    double time = 0;               ///< scaled seconds since the engine started
    double unscaledTime = 0;       ///< real seconds since the engine started
    float deltaTime = 0;           ///< scaled duration of the current frame
    float unscaledDeltaTime = 0;   ///< real duration of the current frame
    float timeScale = 1;           ///< 0 stops scaled time: timed waits and repeating calls pause
    std::uint64_t frameCount = 0;  ///< frames run so far, the current one included
};

}  // namespace engine
