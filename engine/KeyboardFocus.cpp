#include "engine/KeyboardFocus.h"

// Index
//   hit test
//   rows of buttons
//   the focus

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"

namespace engine {

namespace {

// ---------------------------------------------------------------- hit test

struct Target {
    GameObject* object;
    Rect rect;
};

bool contains(const Rect& rect, Vec2 point) {
    return point.x >= rect.x && point.x < rect.x + rect.w && point.y >= rect.y && point.y < rect.y + rect.h;
}

Vec2 centreOf(const Rect& rect) { return {rect.x + rect.w / 2, rect.y + rect.h / 2}; }

bool onScreen(Vec2 point) { return point.x >= 0 && point.x < kScreenWidth && point.y >= 0 && point.y < kScreenHeight; }

// Buttons take presses; so do images and pictures that are drawn, since a player cannot
// press through a panel at what it hides. Invisible ones (alpha 0, as a matched pair
// becomes) let presses through.
bool takesPresses(const GameObject& object) {
    if (object.getComponent<Button>()) return true;
    if (const auto* image = object.getComponent<Image>(); image && image->color.a > 0) return true;
    if (const auto* display = object.getComponent<PictureDisplay>();
        display && display->picture && display->color.a > 0) {
        return true;
    }
    return false;
}

Button* ownButton(GameObject* object) {
    for (GameObject* at = object; at; at = at->parent()) {
        if (auto* button = at->getComponent<Button>()) return button;
    }
    return nullptr;
}

// Everything that takes presses, in draw order, with its screen rectangle: built once per
// question, so that asking about many points costs one walk of the scene.
class HitTargets {
public:
    explicit HitTargets(const Engine& engine) {
        engine.visitActive([&](GameObject& object) {
            if (object.rect.w > 0 && object.rect.h > 0 && takesPresses(object)) {
                targets_.push_back({&object, screenRectOf(object)});
            }
            return true;
        });
    }

    Button* buttonAt(Vec2 point) const {
        for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
            if (contains(it->rect, point)) return ownButton(it->object);
        }
        return nullptr;
    }

    bool reaches(const Button& button) const {
        const Vec2 centre = centreOf(screenRectOf(button.gameObject()));
        return onScreen(centre) && buttonAt(centre) == &button;
    }

    const std::vector<Target>& all() const { return targets_; }

private:
    std::vector<Target> targets_;
};

// ---------------------------------------------------------------- rows of buttons

struct Spot {
    Button* button;
    Rect rect;
    Vec2 centre;
};

Spot spotOf(Button& button) {
    const Rect rect = screenRectOf(button.gameObject());
    return {&button, rect, centreOf(rect)};
}

// Two buttons share a row when their centres are closer in height than half the smaller
// of them: tiles of one grid row line up exactly, menu buttons stacked one above another
// never do.
bool sameRow(const Spot& a, const Spot& b) {
    const float tolerance = std::max(2.0f, std::min(a.rect.h, b.rect.h) / 2);
    return std::fabs(a.centre.y - b.centre.y) <= tolerance;
}

using Row = std::vector<Spot>;

std::vector<Row> rowsOf(std::vector<Spot> spots) {
    std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.centre.y < b.centre.y; });
    std::vector<Row> rows;
    for (const Spot& spot : spots) {
        if (rows.empty() || !sameRow(rows.back().front(), spot)) rows.emplace_back();
        rows.back().push_back(spot);
    }
    for (Row& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Spot& a, const Spot& b) { return a.centre.x < b.centre.x; });
    }
    return rows;
}

std::vector<Spot> reachableSpots(const HitTargets& targets) {
    std::vector<Spot> spots;
    for (const Target& target : targets.all()) {
        auto* button = target.object->getComponent<Button>();
        if (button && button->pressable && targets.reaches(*button)) spots.push_back(spotOf(*button));
    }
    return spots;
}

// The row just above (or below) `from`, among rows that do not hold it.
const Row* neighbourRow(const std::vector<Row>& rows, const Spot& from, bool below) {
    const Row* best = nullptr;
    for (const Row& row : rows) {
        const Spot& first = row.front();
        if (sameRow(first, from)) continue;
        const bool isBelow = first.centre.y > from.centre.y;
        if (isBelow != below) continue;
        if (!best || (below ? first.centre.y < best->front().centre.y : first.centre.y > best->front().centre.y)) {
            best = &row;
        }
    }
    return best;
}

Button* nearestInX(const Row& row, float x) {
    const Spot* best = &row.front();
    for (const Spot& spot : row) {
        if (std::fabs(spot.centre.x - x) < std::fabs(best->centre.x - x)) best = &spot;
    }
    return best->button;
}

// Left and right walk the row, then carry on into the next row as reading does; up and
// down go to the nearest button of the row above or below. At the ends the focus stays.
Button* step(const std::vector<Row>& rows, const Spot& from, FocusKey key) {
    if (key == FocusKey::Left || key == FocusKey::Right) {
        const bool right = key == FocusKey::Right;
        const Spot* best = nullptr;
        for (const Row& row : rows) {
            for (const Spot& spot : row) {
                if (spot.button == from.button || !sameRow(spot, from)) continue;
                const bool ahead = right ? spot.centre.x > from.centre.x : spot.centre.x < from.centre.x;
                if (!ahead) continue;
                if (!best || std::fabs(spot.centre.x - from.centre.x) < std::fabs(best->centre.x - from.centre.x))
                    best = &spot;
            }
        }
        if (best) return best->button;
        const Row* next = neighbourRow(rows, from, right);
        if (!next) return nullptr;
        return right ? next->front().button : next->back().button;
    }
    const Row* next = neighbourRow(rows, from, key == FocusKey::Down);
    return next ? nearestInX(*next, from.centre.x) : nullptr;
}

// Escape leaves what is open: a panel's "Back", the board's "Pause", and on the pause
// screen its resume button "PausePopUp", so that Escape twice pauses and resumes.
bool isBackName(const std::string& name) { return name == "Back" || name == "Pause" || name == "PausePopUp"; }

}  // namespace

Rect screenRectOf(const GameObject& object) {
    Rect rect = object.rect;
    for (const GameObject* at = object.parent(); at; at = at->parent()) {
        rect.x += at->rect.x;
        rect.y += at->rect.y;
    }
    return rect;
}

Button* buttonAt(const Engine& engine, Vec2 point) { return HitTargets(engine).buttonAt(point); }

std::vector<Button*> reachableButtons(const Engine& engine) {
    const HitTargets targets(engine);
    std::vector<Button*> buttons;
    for (const Row& row : rowsOf(reachableSpots(targets))) {
        for (const Spot& spot : row) buttons.push_back(spot.button);
    }
    return buttons;
}

// ---------------------------------------------------------------- the focus

GameObject* KeyboardFocus::current(const Engine& engine) const {
    Button* button = focus_.get();
    if (!button || !button->gameObject().activeInScene()) return nullptr;
    if (!HitTargets(engine).reaches(*button)) return nullptr;
    return &button->gameObject();
}

void KeyboardFocus::handleKey(Engine& engine, FocusKey key) {
    if (key == FocusKey::Status) {
        engine.keyboardStatusAsked();
        return;
    }
    const HitTargets targets(engine);
    for (const Target& target : targets.all()) {
        auto* button = target.object->getComponent<Button>();
        if (button && button->pressable && button->pressedByAnyKey && targets.reaches(*button)) {
            engine.queuePress(*button);
            return;
        }
    }
    if (key == FocusKey::Back) {
        // The topmost of those that a press would reach: the one drawn last.
        Button* back = nullptr;
        for (const Target& target : targets.all()) {
            auto* button = target.object->getComponent<Button>();
            if (button && button->pressable && isBackName(target.object->name()) && targets.reaches(*button))
                back = button;
        }
        if (back) engine.queuePress(*back);
        return;
    }

    Button* focused = focus_.get();
    const bool usable = focused && focused->gameObject().activeInScene() && targets.reaches(*focused);
    const std::vector<Row> rows = rowsOf(reachableSpots(targets));
    if (!usable) {
        // A new screen (or the first key): start at its first button; a press only shows
        // where the focus is, so that Enter never presses something the player did not see.
        focus_ = rows.empty() ? Handle<Button>() : Handle<Button>(rows.front().front().button);
        if (focus_) engine.keyboardFocusMoved(focus_->gameObject());
        return;
    }
    if (key == FocusKey::Press) {
        engine.queuePress(*focused);
        return;
    }
    if (Button* next = step(rows, spotOf(*focused), key); next && next != focused) {
        focus_ = next;
        engine.keyboardFocusMoved(next->gameObject());
    }
}

}  // namespace engine
