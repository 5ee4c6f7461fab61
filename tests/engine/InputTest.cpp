// Input reaches the game in the second step of the next frame: presses first, then the
// application's pause and resume, to every component shown at that moment.

#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::Button;
using engine::GameObject;
using enginetest::Journal;

class InputTest : public enginetest::EngineTest {};

TEST_F(InputTest, APressArrivesInTheNextFrameBeforeStartsAndUpdates) {
    GameObject& play = make("PlayButton");
    auto& button = play.addComponent<Button>();
    // The frame number goes into the entry, so the test sees when the press arrived as well as
    // that it did.
    button.addPressAction([&] { journal.push_back("press@" + std::to_string(frame())); });
    auto& clicker = record(make("Clicker"));
    engine.runFrame();
    // The press is queued during frame 2's updates, when that frame's input step is already over,
    // so it has to wait for frame 3.
    clicker.on["update"] = [&] {
        if (frame() == 2) engine.queuePress(button);
    };
    take();

    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Clicker.update"}));
    // Fresh is made between frames 2 and 3, which puts its start into the same frame as the press
    // and lets the journal show that the press comes first.
    record(make("Fresh"));
    take();
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"press@3", "Fresh.start", "Clicker.update", "Fresh.update"}));
}

TEST_F(InputTest, PauseResumeAndFocusChangesReachEveryShownComponentInOrder) {
    record(make("Game"));
    GameObject& panel = make("Panel");
    record(make("Inside", &panel));
    GameObject& hidden = make("Hidden");
    record(hidden);
    // Hidden after recording, so its awake is already in the journal and is discarded below. Its
    // absence from the later entries shows that hidden components get no input.
    hidden.setActive(false);
    engine.runFrame();
    take();

    engine.queueFocusChange(false);
    engine.queueApplicationPause(true);
    engine.queueApplicationPause(false);
    engine.queueFocusChange(true);
    EXPECT_EQ(take(), Journal{}) << "nothing before the next frame";
    engine.runFrame();
    // The pauses first, then the focus changes, each in the order queued.
    EXPECT_EQ(take(), (Journal{"Game.pause", "Inside.pause", "Game.resume", "Inside.resume", "Game.blur", "Inside.blur",
                               "Game.focus", "Inside.focus", "Game.update", "Inside.update"}));
}

TEST_F(InputTest, APressForAButtonDestroyedMeanwhileIsDropped) {
    GameObject& tile = make("Tile");
    auto& button = tile.addComponent<Button>();
    int presses = 0;
    button.addPressAction([&] { ++presses; });
    auto& board = record(make("Board"));
    board.on["update"] = [&] {
        if (frame() == 1) {
            // The press is queued while the button still exists, and the tile is destroyed before
            // the next frame could deliver it. The two further frames would show a late delivery,
            // and the empty error list shows that dropping it is silent.
            engine.queuePress(button);
            tile.destroy();
        }
    };
    engine.runFrames(3);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(newErrors(), std::vector<std::string>{});
}

}  // namespace
