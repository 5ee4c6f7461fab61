#pragma once
#include <functional>
#include <vector>

#include "engine/Component.h"

namespace engine {

/// Something the player can press. Press actions can be added at run time; a press runs
/// them in the order they were added. A button that is not pressable ignores presses.
class Button : public Component {
public:
    bool pressable = true;
    /// Any key presses it while a press at its centre would reach it: a screen the player
    /// skips with a tap or a key, without first moving the focus onto it.
    bool pressedByAnyKey = false;

    /// Run `action` on every press from now on.
    void addPressAction(std::function<void()> action) { actions_.push_back(std::move(action)); }
    std::size_t pressActionCount() const { return actions_.size(); }
    /// Deliver a press now: runs the actions if the button is pressable and active in the
    /// scene. The engine calls it for input; tests and the console go through the engine.
    bool press();

private:
    std::vector<std::function<void()>> actions_;
};

}  // namespace engine
