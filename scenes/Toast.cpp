/*
 * Shows a note and restarts its countdown, stopping the earlier one first so it cannot hide the
 * new note early.
 */
#include "scenes/Toast.h"

#include "engine/GameObject.h"

namespace scenes {

void Toast::show(const std::string& text) {
    if (message) message->text = text;
    gameObject().setActive(true);
    stopRoutine("hideLater");
    startRoutine("hideLater", hideLater());
}

engine::Routine Toast::hideLater() {
    co_await engine::WaitForSeconds{kShownSeconds};
    gameObject().setActive(false);
}

}  // namespace scenes
