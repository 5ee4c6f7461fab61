#include "scenes/AllScenes.h"

#include "engine/Engine.h"
#include "scenes/EngineDemoScene.h"

namespace scenes {

void registerScenes(engine::Engine& engine) { registerEngineDemoScene(engine); }

std::string startScene(const engine::Engine& engine) {
    return engine.hasScene("MenuScene") ? "MenuScene" : "EngineDemo";
}

}  // namespace scenes
