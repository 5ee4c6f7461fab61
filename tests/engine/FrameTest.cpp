// The order of the steps within one frame, as the game relies on it.

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::GameObject;
using enginetest::Journal;

// The journal is held by reference across the suspension, so it must outlive the routine; the
// fixture declares it before the engine for that reason among others.
engine::Routine afterANextFrame(Journal& journal) {
    co_await engine::NextFrame{};
    journal.push_back("routine");
}

engine::Routine atEndOfFrame(Journal& journal) {
    co_await engine::WaitForEndOfFrame{};
    journal.push_back("endOfFrame");
}

/// A layout element of its own: writes "<object>.layOut" on each layout step.
class LayoutProbe : public engine::Component {
public:
    explicit LayoutProbe(Journal& journal) : journal_(journal) {}

protected:
    void layOut() override { journal_.push_back(gameObject().name() + ".layOut"); }

private:
    Journal& journal_;
};

class FrameTest : public enginetest::EngineTest {};

TEST_F(FrameTest, AFrameRunsItsStepsInOrder) {
    engine.registerScene("Next", [this](GameObject& root) { record(child(root, "Next")); });
    auto& button = make("Button").addComponent<engine::Button>();
    button.addPressAction([&] { journal.push_back("press"); });
    // Button gets a frame of its own before the rest is made, so that Fresh's start falls into the
    // measured frame.
    engine.runFrame();

    make("Grid").addComponent<LayoutProbe>(journal);
    auto& fresh = record(make("Fresh"));
    // Both requests are made in the middle of the frame, yet take effect after "endOfFrame": Fresh
    // goes first, then the next scene is built.
    fresh.on["update"] = [&] {
        fresh.gameObject().destroy();
        engine.loadScene("Next");
    };
    fresh.startRoutine("next", afterANextFrame(journal));
    fresh.startRoutine("end", atEndOfFrame(journal));
    fresh.invokeRepeating(
        "timed", [&] { journal.push_back("timed"); }, 0, 1);
    // The task, the press and the pause are queued before the frame and all come out ahead of
    // Fresh.start.
    engine.mainThread().post([&] { journal.push_back("task"); });
    engine.queuePress(button);
    engine.queueApplicationPause(true);
    backend.journalDrawing = true;
    // Drops what the set-up wrote, such as Fresh's awake and onEnable.
    take();

    engine.runFrame();
    // Fresh hears the pause before its start because it has been awake since it was made. The
    // routine waiting for the next frame resumes after the updates, and layout comes later still,
    // so that drawing sees the result of both.
    EXPECT_EQ(take(),
              (Journal{"task", "press", "Fresh.pause", "Fresh.start", "Fresh.update", "routine", "timed", "Grid.layOut",
                       "draw", "endOfFrame", "Fresh.onDisable", "Fresh.onDestroy", "Next.awake", "Next.onEnable"}));
}

TEST_F(FrameTest, LayoutStepsRunInSceneOrderOnShownObjectsOnly) {
    GameObject& board = make("Board");
    board.addComponent<LayoutProbe>(journal);
    make("Cell", &board).addComponent<LayoutProbe>(journal);
    GameObject& hidden = make("Hidden", &board);
    hidden.addComponent<LayoutProbe>(journal);
    hidden.setActive(false);
    make("Panel").addComponent<LayoutProbe>(journal);
    take();

    engine.runFrame();
    // A parent comes before its child, and Panel, the next object under the root, follows once
    // Board's children are done. Hidden has a probe too but leaves no entry.
    EXPECT_EQ(take(), (Journal{"Board.layOut", "Cell.layOut", "Panel.layOut"}));
}

}  // namespace
