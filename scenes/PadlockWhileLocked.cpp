/*
 * Sets the padlock active exactly when the number is not, rechecked each update.
 */
#include "scenes/PadlockWhileLocked.h"

namespace scenes {

void PadlockWhileLocked::follow() {
    if (!padlock || !number) return;
    const bool locked = !number->activeSelf();
    if (padlock->activeSelf() != locked) padlock->setActive(locked);
}

}  // namespace scenes
