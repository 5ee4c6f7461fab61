#pragma once

namespace engine {
class Engine;
}

namespace scenes {

/// Register "GameScene": the board screen with its header, trivia, win and lose screens,
/// and the banner template it draws ("Prefabs/HouseBanner"). The board itself is made
/// from a template when the scene starts.
void registerGameScene(engine::Engine& engine);
/// Register the ten board templates "Prefabs/Grid/Grid3X2" ... "Prefabs/Grid/Grid8x8"
/// and the match effect "Prefabs/TileExplosion".
void registerBoardTemplates(engine::Engine& engine);
/// Paint the pictures the game scene and its boards make themselves (backgrounds, mode signs,
/// stars, the tiles' back, the match burst), once a run, if not yet done: the first board
/// otherwise paints them while the player waits. Any thread.
void paintGamePictures();

}  // namespace scenes
