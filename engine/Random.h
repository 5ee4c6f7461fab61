#pragma once
#include <cstdint>
#include <optional>
#include <random>

namespace engine {

/// The engine's random generator. The game never seeds it; the engine may be given a
/// seed (tests, automation, replays) so that a run can be repeated exactly.
class Random {
public:
    explicit Random(std::optional<std::uint64_t> seed = std::nullopt);
    /// A uniform integer in [min, max); min itself when the range is empty.
    int range(int min, int max);
    /// A uniform float in [min, max].
    float range(float min, float max);
    void reseed(std::uint64_t seed) { generator_.seed(seed); }

private:
    std::mt19937_64 generator_;
};

}  // namespace engine
