#pragma once
// Keyboard play: a focus that the arrow keys move over the buttons of the current screen,
// a key that presses the focused button, and a key that presses the screen's "Back",
// "Pause" or, on the pause screen, "PausePopUp" (resume). Both backends use it (the
// window's keys, the console's `key` command), so it works the same with and without a
// display.
//
// What counts as "the current screen" comes from what a press would hit: a button is
// reachable when a press at its centre lands on it, so buttons under an open panel are
// skipped. Rows come from the buttons' screen positions, which makes one rule serve the
// board (left and right walk the grid in reading order, up and down go a row) and the
// menus (move to the nearest button in that direction).
//
// The hit test lives here too, because the window's mouse and touch presses must agree
// with the keyboard about which button is where. Main thread only.

#include <vector>

#include "engine/Geometry.h"
#include "engine/Handle.h"

namespace engine {

class Button;
class Engine;
class GameObject;

/// Status asks the screen where things stand (the spoken game says the score and the time);
/// it moves and presses nothing.
enum class FocusKey { Left, Right, Up, Down, Press, Back, Status };

/// The object's rectangle on the screen: its own rect moved by every ancestor's position.
Rect screenRectOf(const GameObject& object);

/// The button that a press at `point` (logical units) lands on, pressable or not: the
/// topmost thing drawn there that takes presses (a button, or a visible image or picture,
/// which covers what lies beneath it), answered as its own or its nearest ancestor's
/// button. nullptr when nothing is there or a plain image covers the point.
Button* buttonAt(const Engine& engine, Vec2 point);

/// The pressable buttons that a press at their centre reaches, in reading order (rows top
/// to bottom, each left to right).
std::vector<Button*> reachableButtons(const Engine& engine);

class KeyboardFocus {
public:
    /// Press a reachable button that any key presses; otherwise move the focus, press the
    /// focused button, or press "Back"/"Pause"/"PausePopUp";
    /// presses are queued for the engine's next frame. An arrow with no usable focus
    /// focuses the first reachable button. Each move to another button, and each Status
    /// key, is told to the engine's keyboard listeners at once.
    void handleKey(Engine& engine, FocusKey key);
    /// The focused button's object while it is shown and not covered; nullptr otherwise.
    GameObject* current(const Engine& engine) const;
    /// Forget the focus (a new scene starts without one anyway: its buttons are new).
    void clear() { focus_.reset(); }

private:
    Handle<Button> focus_;
};

}  // namespace engine
