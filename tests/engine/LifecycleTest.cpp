// The order in which a component's hooks run: awake once at the first activation,
// onEnable at every activation, start once before the first update, and a throwing
// hook that costs nothing but a log line.

#include <algorithm>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using engine::GameObject;
using enginetest::Journal;

class LifecycleTest : public enginetest::EngineTest {};

TEST_F(LifecycleTest, AnObjectBuiltActiveWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    GameObject& board = make("Board");
    record(board);
    // Adding a component to a shown object runs both hooks before any frame, so the journal is
    // filled already.
    EXPECT_EQ(take(), (Journal{"Board.awake", "Board.onEnable"}));

    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Board.start", "Board.update"}));
    // Two more frames bring updates alone; start is not repeated.
    engine.runFrames(2);
    EXPECT_EQ(take(), (Journal{"Board.update", "Board.update"}));
}

TEST_F(LifecycleTest, AHiddenPanelWakesTheFirstTimeItIsShownAndOnlyThen) {
    GameObject& panel = make("LevelPanel");
    panel.setActive(false);
    // Content's own flag is on, but its hidden parent keeps it from waking, so three frames leave
    // the journal empty.
    record(make("Content", &panel));
    engine.runFrames(3);
    EXPECT_EQ(take(), Journal{});

    panel.setActive(true);
    EXPECT_EQ(take(), (Journal{"Content.awake", "Content.onEnable"}));
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Content.start", "Content.update"}));

    panel.setActive(false);
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Content.onDisable"}));

    // Showing the panel again enables the component without another awake, and since start ran in
    // an earlier frame the update follows directly.
    panel.setActive(true);
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Content.onEnable", "Content.update"}));
}

TEST_F(LifecycleTest, ShowingAParentWakesOnlyTheChildrenThatAreShownThemselves) {
    GameObject& popup = make("PopUp");
    popup.setActive(false);
    record(make("Visible", &popup));
    GameObject& hiddenChild = make("Hidden", &popup);
    hiddenChild.setActive(false);
    record(hiddenChild);

    // Only the child whose own flag is on wakes with the parent. The other waits for its own
    // setActive, which then wakes it at once because its parent is shown by that time.
    popup.setActive(true);
    EXPECT_EQ(take(), (Journal{"Visible.awake", "Visible.onEnable"}));
    hiddenChild.setActive(true);
    EXPECT_EQ(take(), (Journal{"Hidden.awake", "Hidden.onEnable"}));
}

TEST_F(LifecycleTest, AComponentShownAndHiddenBeforeAFrameStartsWhenShownAgain) {
    GameObject& panel = make("Panel");
    record(panel);
    // Hiding the panel before the first frame leaves start still owed: awake and onEnable have
    // run, but neither start nor update.
    panel.setActive(false);
    engine.runFrames(2);
    EXPECT_EQ(take(), (Journal{"Panel.awake", "Panel.onEnable", "Panel.onDisable"}));

    // The owed start runs in the first frame after the panel returns, ahead of that frame's
    // update, and once only.
    panel.setActive(true);
    engine.runFrames(2);
    EXPECT_EQ(take(), (Journal{"Panel.onEnable", "Panel.start", "Panel.update", "Panel.update"}));
}

TEST_F(LifecycleTest, StartRunsAfterEveryAwakeOfTheSameBuildStep) {
    // The template builds a root with three tiles. Their awakes run during instantiate in build
    // order, while the starts wait for the next frame and finish before its first update, so a
    // start can rely on its neighbours being awake.
    engine.registerTemplate("Prefabs/Board", [this](GameObject& root) {
        record(root);
        for (const char* name : {"Tile1", "Tile2", "Tile3"}) record(child(root, name));
    });
    engine.instantiate("Prefabs/Board");
    EXPECT_EQ(take(), (Journal{"Board.awake", "Board.onEnable", "Tile1.awake", "Tile1.onEnable", "Tile2.awake",
                               "Tile2.onEnable", "Tile3.awake", "Tile3.onEnable"}));

    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Board.start", "Tile1.start", "Tile2.start", "Tile3.start", "Board.update",
                               "Tile1.update", "Tile2.update", "Tile3.update"}));
}

TEST_F(LifecycleTest, AComponentMadeDuringAnUpdateStartsInTheNextFrameBeforeItsUpdate) {
    GameObject& spawner = make("Spawner");
    auto& recorder = record(spawner);
    // The recorder writes its own entry before it runs the hook, which is why "Spawner.update"
    // precedes the entries of the object spawned inside it.
    recorder.on["update"] = [&] {
        if (frame() == 2) record(make("Spawned"));
    };
    engine.runFrame();
    take();

    engine.runFrame();
    // The new component wakes within the running update but gets neither start nor update in that
    // frame.
    EXPECT_EQ(take(), (Journal{"Spawner.update", "Spawned.awake", "Spawned.onEnable"}));
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Spawned.start", "Spawner.update", "Spawned.update"}));
}

TEST_F(LifecycleTest, AFreshSceneWakesInSceneOrderAndItsAwakesFindPeersBuiltLater) {
    GameObject* boardSeenByScreen = nullptr;
    // Awakes are held back until the whole scene is built. That is why the awake hook can be set
    // after record has added the component, and why Screen, built first, can find Board, built
    // later.
    buildScene("GameScene", [&](GameObject& root) {
        auto& screen = record(child(root, "Screen"));
        screen.on["awake"] = [&] { boardSeenByScreen = engine.find("Board"); };
        record(child(screen.gameObject(), "Header"));
        GameObject& board = child(root, "Board");
        record(board);
        record(child(board, "Tile"));
    });

    ASSERT_NE(boardSeenByScreen, nullptr);
    // The board must be complete as well as present: its recorder was added after Screen was
    // built, and it is there by the time of the lookup's check.
    EXPECT_NE(boardSeenByScreen->getComponent<enginetest::Recorder>(), nullptr);
    // The argument narrows the journal to entries of one hook, so the onEnable entries between the
    // awakes do not get in the way.
    EXPECT_EQ(take(".awake"), (Journal{"Screen.awake", "Header.awake", "Board.awake", "Tile.awake"}));
    engine.runFrame();
    EXPECT_EQ(take(".start"), (Journal{"Screen.start", "Header.start", "Board.start", "Tile.start"}));
}

TEST_F(LifecycleTest, AddingAComponentToAShownObjectWakesItBeforeReturning) {
    GameObject& shown = make("Shown");
    record(shown);
    EXPECT_EQ(take(), (Journal{"Shown.awake", "Shown.onEnable"}));

    GameObject& hidden = make("Hidden");
    hidden.setActive(false);
    record(hidden);
    EXPECT_EQ(take(), Journal{});
}

TEST_F(LifecycleTest, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
    const char* hooks[] = {"awake", "onEnable", "start", "update"};
    // Each round breaks one hook and must end with the same updates, so a failure in awake or
    // onEnable must not keep the component from starting and updating later.
    for (const char* hook : hooks) {
        SCOPED_TRACE(hook);
        // Built hidden, so that the throwing hook is in place before the object wakes.
        GameObject& faulty = make("Faulty");
        faulty.setActive(false);
        auto& broken = faulty.addComponent<enginetest::Recorder>(journal);
        broken.on[hook] = [] { throw std::runtime_error("boom"); };
        // A second component on the same object and a later object carry on.
        record(faulty);
        record(make("Healthy"));
        faulty.setActive(true);
        engine.runFrames(2);

        const Journal entries = take();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Healthy.update"), 2);
        // Two components over two frames give four entries. The count also holds in the round
        // where update itself throws, because the entry is written before the hook runs.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Faulty.update"), 4) << "both components update";
        EXPECT_TRUE(log.contains(std::string(hook) + " on 'Faulty' threw: boom"));

        // The rounds share one engine, journal and log. Both objects have to go and both records
        // be emptied, or the next round's counts would include this round's entries.
        faulty.destroy();
        engine.find("Healthy")->destroy();
        engine.runFrame();
        take();
        log.takeNew();
    }
}

}  // namespace
