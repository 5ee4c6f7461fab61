/*
 * Loads the menu scene for a button named exactly "Home".
 */
#include "screens/PauseSetting.h"

#include "engine/Engine.h"

void PauseSetting::ButtonClicked(const engine::GameObject& btn) {
    if (btn.name() == "Home") engine().loadScene("MenuScene");
}
