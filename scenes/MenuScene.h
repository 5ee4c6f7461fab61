#pragma once

namespace engine {
class Engine;
}

namespace scenes {

/// Register "MenuScene": loading, sign-in, the main menu, mode and level selection, and the
/// settings, shop and leaderboard panels that open over the menu.
void registerMenuScene(engine::Engine& engine);
/// Paint the menu's own pictures (mode signs, stars, padlock, emblem, tick), once a run, if not
/// yet done: the menu's first build otherwise paints them. Any thread.
void paintMenuPictures();

}  // namespace scenes
