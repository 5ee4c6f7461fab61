#include "screens/LoadingActivation.h"

#include "engine/Engine.h"
#include "screens/UIHandller.h"
#include "state/Globals.h"

void LoadingActivation::awake() {
    engine::GameObject* holder = engine().find("UIHandler");
    uiHandler = holder ? holder->getComponent<UIHandller>() : nullptr;
    // A board has been played in this run: the pictures are in, go straight to the menu.
    if (Globals::activeScene != "GameScene") return;
    gameObject().setActive(false);
    if (uiHandler && uiHandler->MenuPanel) uiHandler->MenuPanel->setActive(true);
}
