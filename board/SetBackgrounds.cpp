/*
 * Looks up the panel under the canvas at start, then gives its image a picture and draw mode. If
 * the canvas, panel or image is missing, nothing changes.
 */
#include "board/SetBackgrounds.h"

#include <string>

#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "state/GameMode.h"

void SetBackgrounds::start() {
    engine::GameObject* canvas = engine().find("Canvas");
    uiPanel = canvas ? canvas->findChild("UIPanel") : nullptr;
    SetBg();
}

void SetBackgrounds::SetBg() {
    auto* image = uiPanel ? uiPanel->getComponent<engine::Image>() : nullptr;
    if (!image) return;
    // Returns early, so the tag matters only in the other modes.
    if (currentGameMode() == &GameMode::LimitedTries) {
        image->drawMode = engine::DrawMode::Simple;
        image->picture = limitedTries_bg;
        return;
    }
    const std::string& tag = gameObject().tag();
    image->drawMode = engine::DrawMode::Tiled;
    if (tag == "Purple") {
        image->picture = purple_bg;
    } else if (tag == "Blue") {
        image->picture = blue_bg;
    } else if (tag == "Green") {
        image->picture = green_bg;
    } else {
        // An unknown or empty tag ends up here.
        image->picture = orange_bg;
    }
}
