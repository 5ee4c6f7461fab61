#pragma once

namespace engine {
class Engine;
}

namespace scenes {

/// Register "MenuScene": loading, sign-in, the main menu, mode and level selection, and the
/// settings, shop and leaderboard panels that open over the menu.
void registerMenuScene(engine::Engine& engine);

}  // namespace scenes
