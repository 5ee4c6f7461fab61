#include "engine/ui/Button.h"

#include "engine/GameObject.h"

namespace engine {

bool Button::press() {
    if (!pressable || !gameObject().activeInScene()) return false;
    // An action may add further actions; they run from the next press on.
    auto actions = actions_;
    for (auto& action : actions) action();
    return true;
}

}  // namespace engine
