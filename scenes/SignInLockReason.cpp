/*
 * Compares both buttons with their reason lines on every update and switches a line only when it
 * disagrees; a pair missing either handle is skipped.
 */
#include "scenes/SignInLockReason.h"

namespace scenes {

namespace {
void follow(const engine::Handle<engine::Button>& button, const engine::Handle<engine::GameObject>& reason) {
    if (!button || !reason) return;
    const bool locked = !button->pressable;
    if (reason->activeSelf() != locked) reason->setActive(locked);
}
}  // namespace

void SignInLockReason::update() {
    follow(googleSignIn, googleReason);
    follow(facebookSignIn, facebookReason);
}

}  // namespace scenes
