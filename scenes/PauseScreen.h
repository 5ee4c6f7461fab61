#pragma once

namespace engine {
class Engine;
}

namespace scenes {

/// Register "Prefabs/PauseScreen": made by each pause, over the board.
void registerPauseScreen(engine::Engine& engine);

}  // namespace scenes
