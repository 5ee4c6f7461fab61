/*
 * Passes one engine to each scene and template registration in turn, and names the scene to start
 * in; a new scene needs its own call added here.
 */
#include "scenes/AllScenes.h"

#include "engine/Engine.h"
#include "scenes/EngineDemoScene.h"
#include "scenes/LeaderboardContent.h"
#include "scenes/MenuScene.h"
#include "scenes/PauseScreen.h"
#include "scenes/Scenes.h"

namespace scenes {

void registerScenes(engine::Engine& engine) {
    registerEngineDemoScene(engine);
    registerMenuScene(engine);
    registerGameScene(engine);
    registerBoardTemplates(engine);
    registerLeaderboardTemplates(engine);
    registerPauseScreen(engine);
}

std::string startScene() { return "MenuScene"; }

}  // namespace scenes
