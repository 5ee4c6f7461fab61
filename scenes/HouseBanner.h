#pragma once

namespace engine {
class Engine;
}

namespace scenes {

/// The banner's height in logical units; it runs along the bottom of the screen.
inline constexpr float kHouseBannerHeight = 100;

/// Register "Prefabs/HouseBanner": the game's own banner, a full-width bar at the bottom
/// of the screen telling of the game. The banner controller makes one when a banner fills.
void registerHouseBanner(engine::Engine& engine);

}  // namespace scenes
