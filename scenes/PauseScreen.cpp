/*
 * Registers a builder that fills an empty root with the pause screen: a dim layer, a card and two
 * buttons. The buttons report to different places: Resume to the scene's UIHandller, Home to the
 * PauseSetting on this same root.
 */
#include "scenes/PauseScreen.h"

#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "scenes/SceneKit.h"
#include "screens/PauseSetting.h"
#include "screens/UIHandller.h"

namespace scenes {

void registerPauseScreen(engine::Engine& engine) {
    engine.registerTemplate("Prefabs/PauseScreen", [](engine::GameObject& root) {
        using namespace kit;
        root.rect = {0, 0, engine::kScreenWidth, engine::kScreenHeight};
        auto& dim = root.addComponent<engine::Image>();
        dim.color = kDim;
        // The buttons below are children of the root, not of this card, so their rects are in
        // screen units; both are centred on x = 360 like the card.
        engine::GameObject& card = panel(root, "Card", {110, 400, 500, 460}, kCard, 32);
        text(card, "Title", {0, 40, 500, 80}, engine::english("Paused"), 56, true);
        auto& settings = root.addComponent<PauseSetting>();
        engine::Handle<PauseSetting> pause(&settings);

        // The resume button reaches the screen controller under the name it dispatches on.
        engine::GameObject& resume = button(root, "PausePopUp", {210, 560, 300, 100}, engine::english("Resume"));
        engine::Handle<engine::GameObject> resumeHandle(&resume);
        resume.getComponent<engine::Button>()->addPressAction([resumeHandle] {
            // Looked up at each press rather than when the screen is built. Without a UIHandler
            // object or its component the press does nothing.
            engine::GameObject* holder = resumeHandle->engine().find("UIHandler");
            if (auto* ui = holder ? holder->getComponent<UIHandller>() : nullptr) ui->ButtonClicked(*resumeHandle);
        });
        // Home from the pause screen keeps the returned-from-game flag as it is.
        engine::GameObject& home = button(root, "Home", {210, 700, 300, 100}, engine::english("Home"), kSecondary);
        engine::Handle<engine::GameObject> homeHandle(&home);
        home.getComponent<engine::Button>()->addPressAction([pause, homeHandle] {
            if (pause) pause->ButtonClicked(*homeHandle);
        });
        // Has to come after both buttons are made, because it walks only the children that exist
        // now.
        clickOnPress(root);
    });
}

}  // namespace scenes
