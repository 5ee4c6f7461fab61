// Keyboard play and the hit test behind it: which button a press at a point lands on, and
// where the arrow keys take the focus on a board and in a menu.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/KeyboardFocus.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::Button;
using engine::FocusKey;
using engine::GameObject;
using engine::Rect;

class KeyboardFocusTest : public enginetest::EngineTest {
protected:
    GameObject& panel(const std::string& name, Rect rect, GameObject* parent = nullptr, float alpha = 1) {
        GameObject& object = make(name, parent);
        object.rect = rect;
        object.addComponent<engine::Image>().color = {1, 1, 1, alpha};
        return object;
    }
    Button& button(const std::string& name, Rect rect, GameObject* parent = nullptr) {
        Button& b = panel(name, rect, parent).addComponent<Button>();
        b.addPressAction([this, name] { journal.push_back("pressed " + name); });
        return b;
    }
    // A 3 x 2 board laid out by its grid, as the game's boards are.
    GameObject& board(GameObject* parent = nullptr) {
        GameObject& grid = make("Grid", parent);
        grid.rect = {0, 300, 720, 400};
        auto& layout = grid.addComponent<engine::GridLayout>();
        layout.columns = 3;
        layout.cellSize = {150, 150};
        for (int i = 0; i < 6; ++i) button("Tile" + std::to_string(i), {}, &grid);
        engine.runFrame();
        return grid;
    }
    std::string focused() const {
        GameObject* object = focus.current(engine);
        return object ? object->name() : "(none)";
    }
    std::string at(float x, float y) const {
        Button* b = engine::buttonAt(engine, {x, y});
        return b ? b->gameObject().name() : "(none)";
    }

    engine::KeyboardFocus focus;
};

using Walk = std::vector<std::pair<FocusKey, std::string>>;

// Press each key in turn and check where the focus is after it.
void walk(engine::KeyboardFocus& focus, engine::Engine& engine, const Walk& keys,
          const std::function<std::string()>& focused) {
    static const char* const names[] = {"left", "right", "up", "down", "press", "back"};
    std::string trail;
    for (const auto& [key, expected] : keys) {
        trail += std::string(names[static_cast<int>(key)]) + " ";
        focus.handleKey(engine, key);
        EXPECT_EQ(focused(), expected) << "after " << trail;
    }
}

TEST_F(KeyboardFocusTest, APressLandsOnTheTopmostThingDrawnThereAndItsButton) {
    GameObject& canvas = panel("Canvas", {0, 0, 720, 1280});
    Button& play = button("Play", {100, 100, 200, 100}, &canvas);
    GameObject& label = make("Text", &play.gameObject());
    label.rect = {0, 0, 200, 100};
    label.addComponent<engine::Text>().text = "Play";
    panel("Icon", {150, 0, 50, 50}, &play.gameObject());
    button("Covered", {100, 400, 200, 100}, &canvas);
    panel("Popup", {0, 350, 720, 200}, &canvas);
    button("UnderVeil", {100, 700, 200, 100}, &canvas);
    panel("Veil", {0, 650, 720, 200}, &canvas, 0.0f);
    button("Locked", {100, 900, 200, 100}, &canvas).pressable = false;

    const std::pair<engine::Vec2, const char*> cases[] = {
        {{110, 110}, "Play"},      {{200, 150}, "Play"},    // under its label
        {{270, 120}, "Play"},      {{299, 199}, "Play"},    // under its icon; its last pixel
        {{300, 150}, "(none)"},    {{200, 450}, "(none)"},  // beside it; a pop-up covers that one
        {{200, 750}, "UnderVeil"}, {{200, 950}, "Locked"},  // an invisible image lets presses through
        {{10, 10}, "(none)"},
    };
    for (const auto& [point, expected] : cases) {
        EXPECT_EQ(at(point.x, point.y), expected) << point.x << "," << point.y;
    }
}

TEST_F(KeyboardFocusTest, ArrowsWalkTheBoardRowByRowAndStopAtItsEnds) {
    board();
    walk(focus, engine,
         {
             {FocusKey::Right, "Tile0"},  // the first key only shows where the focus starts
             {FocusKey::Left, "Tile0"},   // nothing before the first tile
             {FocusKey::Right, "Tile1"},
             {FocusKey::Right, "Tile2"},
             {FocusKey::Right, "Tile3"},  // on into the next row, as reading does
             {FocusKey::Right, "Tile4"},
             {FocusKey::Up, "Tile1"},
             {FocusKey::Up, "Tile1"},  // no row above
             {FocusKey::Down, "Tile4"},
             {FocusKey::Down, "Tile4"},  // no row below
             {FocusKey::Left, "Tile3"},
             {FocusKey::Left, "Tile2"},  // back to the end of the row above
             {FocusKey::Right, "Tile3"},
             {FocusKey::Right, "Tile4"},
             {FocusKey::Right, "Tile5"},
             {FocusKey::Right, "Tile5"},  // nothing after the last tile
         },
         [this] { return focused(); });
}

TEST_F(KeyboardFocusTest, InAMenuUpAndDownGoToTheNearestButtonOfTheNextRow) {
    GameObject& canvas = panel("Canvas", {0, 0, 720, 1280});
    button("Play", {160, 300, 400, 120}, &canvas);
    button("Leaderboard", {160, 460, 400, 120}, &canvas);
    button("Sound", {160, 620, 120, 120}, &canvas);
    button("Music", {440, 620, 120, 120}, &canvas);
    button("Back", {20, 20, 100, 80}, &canvas);
    walk(focus, engine,
         {
             {FocusKey::Down, "Back"},  // reading order starts at the top left
             {FocusKey::Down, "Play"},
             {FocusKey::Down, "Leaderboard"},
             {FocusKey::Down, "Sound"},  // both are as near; the left one
             {FocusKey::Right, "Music"},
             {FocusKey::Up, "Leaderboard"},
             {FocusKey::Up, "Play"},
             {FocusKey::Up, "Back"},
         },
         [this] { return focused(); });
}

TEST_F(KeyboardFocusTest, OnlyButtonsAPressWouldReachTakeTheFocus) {
    GameObject& grid = board();
    grid.findChild("Tile1")->getComponent<Button>()->pressable = false;  // face up
    grid.findChild("Tile4")->setActive(false);
    GameObject& popup = panel("Popup", {0, 0, 720, 1280});
    popup.setActive(false);
    Button& close = button("Close", {300, 100, 120, 80}, &popup);

    walk(focus, engine,
         {
             {FocusKey::Right, "Tile0"},
             {FocusKey::Right, "Tile2"},  // past the face-up tile
             {FocusKey::Down, "Tile5"},   // the hidden tile is not there; the nearest in the row is
         },
         [this] { return focused(); });

    // A pressed tile turns face up and cannot be pressed: the focus stays on it.
    grid.findChild("Tile5")->getComponent<Button>()->pressable = false;
    EXPECT_EQ(focused(), "Tile5");

    // A pop-up over the board hides it from the keyboard as from the mouse.
    popup.setActive(true);
    EXPECT_EQ(focused(), "(none)");
    focus.handleKey(engine, FocusKey::Left);
    EXPECT_EQ(focused(), "Close");
    focus.handleKey(engine, FocusKey::Down);
    EXPECT_EQ(focused(), "Close") << "nothing else on the pop-up";
    EXPECT_EQ(engine::reachableButtons(engine), std::vector<Button*>{&close});
}

TEST_F(KeyboardFocusTest, EnterPressesTheFocusedButtonAndEscapeTheScreensBackOrPause) {
    GameObject& canvas = panel("Canvas", {0, 0, 720, 1280});
    button("Pause", {600, 20, 100, 80}, &canvas);
    button("Play", {160, 300, 400, 120}, &canvas);
    GameObject& settings = panel("SettingPanel", {60, 200, 600, 800}, &canvas);
    settings.setActive(false);
    button("Back", {20, 20, 100, 80}, &settings);

    focus.handleKey(engine, FocusKey::Press);
    engine.runFrame();
    EXPECT_EQ(take("pressed"), enginetest::Journal{}) << "Enter without a focus only shows it";
    EXPECT_EQ(focused(), "Pause");
    focus.handleKey(engine, FocusKey::Down);
    EXPECT_EQ(focused(), "Play");
    focus.handleKey(engine, FocusKey::Press);
    EXPECT_EQ(take("pressed"), enginetest::Journal{}) << "the press arrives in the next frame";
    engine.runFrame();
    EXPECT_EQ(take("pressed"), enginetest::Journal{"pressed Play"});

    focus.handleKey(engine, FocusKey::Back);
    engine.runFrame();
    EXPECT_EQ(take("pressed"), enginetest::Journal{"pressed Pause"});

    // With the settings open over the screen, Escape leaves the settings.
    settings.setActive(true);
    focus.handleKey(engine, FocusKey::Back);
    engine.runFrame();
    EXPECT_EQ(take("pressed"), enginetest::Journal{"pressed Back"});

    canvas.destroy();
    engine.runFrame();
    focus.handleKey(engine, FocusKey::Back);
    focus.handleKey(engine, FocusKey::Press);
    engine.runFrame();
    EXPECT_EQ(take("pressed"), enginetest::Journal{}) << "no screen, nothing to press";
    EXPECT_EQ(focused(), "(none)");
}

TEST_F(KeyboardFocusTest, AButtonThatAnyKeyPressesTakesEveryKeyWhileReachableAndNotOnceCovered) {
    GameObject& canvas = panel("Canvas", {0, 0, 720, 1280});
    Button& skip = button("Skip", {0, 0, 720, 1280}, &canvas);
    skip.pressedByAnyKey = true;
    button("Retry", {200, 900, 300, 100}, &canvas);
    for (FocusKey key : {FocusKey::Left, FocusKey::Press, FocusKey::Back}) {
        focus.handleKey(engine, key);
        engine.runFrame();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"pressed Skip", "pressed Skip", "pressed Skip"}));

    // Under a panel it is out of reach: keys move the focus again.
    journal.clear();
    panel("Cover", {0, 0, 720, 1280}, &canvas);
    button("Ok", {200, 500, 300, 100}, &canvas);
    focus.handleKey(engine, FocusKey::Down);
    engine.runFrame();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(focused(), "Ok");
}

}  // namespace
