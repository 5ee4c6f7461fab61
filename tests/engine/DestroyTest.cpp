// Destruction is deferred to the end of the frame, takes the children along, and
// leaves handles reading as none.

#include <string>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Handle;
using enginetest::Journal;
using enginetest::Recorder;

class DestroyTest : public enginetest::EngineTest {};

TEST_F(DestroyTest, AnObjectStaysForTheRestOfTheFrameAndGoesWithItsChildrenAtItsEnd) {
    GameObject& board = make("Board");
    auto& boardRecorder = record(board);
    GameObject& tile = make("Tile", &board);
    record(tile);
    GameObject& observer = make("Observer");
    auto& watcher = record(observer);
    Handle<GameObject> boardHandle(board);
    Handle<GameObject> tileHandle(tile);
    Handle<Recorder> tileRecorder(tile.getComponent<Recorder>());
    // One frame gets the start hooks over with, and take() drops them, so the journal below holds
    // only the frame under test.
    engine.runFrame();
    take();

    bool seenDuringTheFrame = false;
    // Board updates first and asks for its own destruction there; Tile and Observer must still get
    // their update, and Observer must still find Tile.
    boardRecorder.on["update"] = [&] { board.destroy(); };
    watcher.on["update"] = [&] { seenDuringTheFrame = engine.find("Tile") != nullptr && boardHandle; };
    engine.runFrame();

    EXPECT_TRUE(seenDuringTheFrame);
    // The whole tree is disabled first, parent before child, and only then does onDestroy run in
    // the same order.
    EXPECT_EQ(take(), (Journal{"Board.update", "Tile.update", "Observer.update", "Board.onDisable", "Tile.onDisable",
                               "Board.onDestroy", "Tile.onDestroy"}));
    EXPECT_FALSE(boardHandle);
    EXPECT_FALSE(tileHandle);
    EXPECT_FALSE(tileRecorder);
    EXPECT_EQ(engine.find("Tile"), nullptr);
    // Observer alone is left under the root.
    EXPECT_EQ(engine.sceneRoot().childCount(), 1u);
}

TEST_F(DestroyTest, AHiddenObjectIsNotDisabledAgainAndOnlyAwakeComponentsHearOnDestroy) {
    GameObject& panel = make("Panel");
    record(panel);
    GameObject& popup = make("PopUp", &panel);
    popup.setActive(false);
    record(popup);  // never active, so never awake
    // Hiding the panel already brings its onDisable, which the take() below throws away;
    // destroying it must not bring another.
    panel.setActive(false);
    take();

    panel.destroy();
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Panel.onDestroy"}));
}

TEST_F(DestroyTest, DestroyingTwiceDestroysOnce) {
    GameObject& tile = make("Tile");
    record(tile);
    take();
    tile.destroy();
    tile.destroy();
    EXPECT_TRUE(tile.isPendingDestroy());
    engine.runFrame();
    // The filter keeps every matching entry, so a second destruction would show up as a second
    // "Tile.onDestroy".
    EXPECT_EQ(take("Tile.onDestroy"), (Journal{"Tile.onDestroy"}));
}

TEST_F(DestroyTest, WhatAnOnDestroyHookDestroysGoesInTheSameFrame) {
    GameObject& board = make("Board");
    GameObject& effect = make("Effect");
    record(effect);
    // This hook runs while the frame's end is already destroying objects, so the request for
    // Effect arrives in the middle of that work and must still be served before runFrame returns.
    record(board).on["onDestroy"] = [&] { effect.destroy(); };
    Handle<GameObject> effectHandle(effect);
    take();

    board.destroy();
    engine.runFrame();
    EXPECT_FALSE(effectHandle);
    EXPECT_EQ(take(".onDestroy"), (Journal{"Board.onDestroy", "Effect.onDestroy"}));
}

TEST_F(DestroyTest, AChildDestroyedAloneLeavesItsParentAndSiblingsInOrder) {
    GameObject& grid = make("Grid");
    make("A", &grid);
    GameObject& b = make("B", &grid);
    make("C", &grid);
    // b must not be used after the frame, as its object is destroyed at the end of it; the checks
    // go through grid.
    b.destroy();
    engine.runFrame();
    ASSERT_EQ(grid.childCount(), 2u);
    EXPECT_EQ(grid.child(0)->name(), "A");
    EXPECT_EQ(grid.child(1)->name(), "C");
}

}  // namespace
