#pragma once
#include <string>

namespace engine {
class Engine;
}

namespace scenes {

/// Register every scene and template of the game with the engine.
void registerScenes(engine::Engine& engine);
/// The scene the game starts in.
std::string startScene();

}  // namespace scenes
