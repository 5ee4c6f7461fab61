// The UI elements the game drives: buttons, the grid layout, audio sources.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::AudioSource;
using engine::Button;
using engine::GameObject;
using engine::GridLayout;
using engine::Rect;
using enginetest::Journal;

class UiTest : public enginetest::EngineTest {};

TEST_F(UiTest, APressRunsTheActionsInTheOrderAddedAndAddedOnesFromTheNextPress) {
    auto& button = make("Button").addComponent<Button>();
    button.addPressAction([&] { journal.push_back("first"); });
    button.addPressAction([&] {
        journal.push_back("second");
        // The check keeps the action from adding another on every press. It also adds to the list
        // while the list is being run, which must neither disturb this press nor run the new
        // action in it.
        if (button.pressActionCount() == 2) button.addPressAction([&] { journal.push_back("added"); });
    });

    EXPECT_TRUE(button.press());
    EXPECT_EQ(take(), (Journal{"first", "second"}));
    EXPECT_TRUE(button.press());
    EXPECT_EQ(take(), (Journal{"first", "second", "added"}));
}

TEST_F(UiTest, OnlyAPressableShownButtonTakesAPress) {
    struct Case {
        const char* name;
        // Applied once the button and its action exist, so each case differs from a working button
        // only by this one change.
        std::function<void(Button&, GameObject& parent)> setUp;
        bool takesIt;
    };
    const Case cases[] = {
        {"pressable and shown", [](Button&, GameObject&) {}, true},
        {"not pressable", [](Button& b, GameObject&) { b.pressable = false; }, false},
        {"hidden", [](Button& b, GameObject&) { b.gameObject().setActive(false); }, false},
        {"its panel hidden", [](Button&, GameObject& parent) { parent.setActive(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& panel = make("Panel");
        auto& button = make("Button", &panel).addComponent<Button>();
        int presses = 0;
        button.addPressAction([&] { ++presses; });
        c.setUp(button, panel);

        // The press goes in by both routes, queued for the next frame and called directly, and
        // both must agree. The count is read between the two, so it covers the queued press alone.
        engine.queuePress(button);
        engine.runFrame();
        EXPECT_EQ(presses, c.takesIt ? 1 : 0);
        EXPECT_EQ(button.press(), c.takesIt);
        // Takes the button with it, so the next case starts with a fresh panel of the same name.
        panel.destroy();
        engine.runFrame();
    }
}

TEST_F(UiTest, AGridLayoutPlacesCellsInRowsCentredInItsRectangleWithAShortLastRowCentred) {
    struct Case {
        const char* name;
        int columns;
        engine::Vec2 cell, spacing;
        Rect area;
        int children;
        std::vector<std::pair<int, Rect>> expected;  // child index, its rectangle
    };
    // In the first case a row is 6 * 100 + 5 * 8 = 640 wide, leaving (720 - 640) / 2 = 40 on the
    // left, and five rows are 532 high, leaving 34 above. Child 7 is in column 1 of row 1, one
    // step of 108 further each way: 148, 142. Zero columns means as many as fit: three take 316 of
    // 320, a fourth would not fit. A short last row is centred by its own width, so the lone child
    // 9 of ten sits at (640 - 196) / 2 = 222.
    const std::vector<Case> cases = {
        {"6 by 5 board",
         6,
         {100, 100},
         {8, 8},
         {0, 0, 720, 600},
         30,
         {{0, {40, 34, 100, 100}}, {7, {148, 142, 100, 100}}, {29, {580, 466, 100, 100}}}},
        {"columns that fit the width",
         0,
         {100, 100},
         {8, 8},
         {0, 0, 320, 300},
         4,
         {{0, {2, 46, 100, 100}}, {2, {218, 46, 100, 100}}, {3, {110, 154, 100, 100}}}},
        {"a lone last row in the middle, as level 10 under three columns",
         3,
         {196, 170},
         {16, 18},
         {0, 0, 640, 760},
         10,
         {{0, {10, 13, 196, 170}}, {8, {434, 389, 196, 170}}, {9, {222, 577, 196, 170}}}},
        {"a last row of two between three",
         3,
         {100, 100},
         {0, 0},
         {0, 0, 300, 200},
         5,
         {{3, {50, 100, 100, 100}}, {4, {150, 100, 100, 100}}}},
        {"fewer children than columns",
         6,
         {50, 50},
         {0, 0},
         {0, 0, 400, 100},
         2,
         {{0, {150, 25, 50, 50}}, {1, {200, 25, 50, 50}}}},
        {"no spacing, one column",
         1,
         {60, 40},
         {0, 0},
         {0, 0, 60, 120},
         3,
         {{0, {0, 0, 60, 40}}, {2, {0, 80, 60, 40}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& container = make("Container");
        container.rect = c.area;
        auto& grid = container.addComponent<GridLayout>();
        grid.columns = c.columns;
        grid.cellSize = c.cell;
        grid.spacing = c.spacing;
        // The children are made after the grid is set up and carry no rectangles of their own
        // here. The layout gives them one during the frame below.
        for (int i = 0; i < c.children; ++i) make("Tile" + std::to_string(i), &container);

        engine.runFrame();
        // Only chosen children are checked, mostly corners and last rows, since these show the
        // margins, the step between cells and the centring.
        for (const auto& [index, rect] : c.expected) {
            SCOPED_TRACE("child " + std::to_string(index));
            const Rect& got = container.child(static_cast<std::size_t>(index))->rect;
            EXPECT_FLOAT_EQ(got.x, rect.x);
            EXPECT_FLOAT_EQ(got.y, rect.y);
            EXPECT_FLOAT_EQ(got.w, rect.w);
            EXPECT_FLOAT_EQ(got.h, rect.h);
        }
        container.destroy();
        engine.runFrame();
    }
}

TEST_F(UiTest, ACellSizeSetDuringAnUpdateIsLaidOutInThatFrame) {
    GameObject& container = make("Container");
    container.rect = {0, 0, 600, 600};
    auto& grid = container.addComponent<GridLayout>();
    grid.spacing = {0, 0};
    for (int i = 0; i < 4; ++i) make("Tile", &container);
    // Sizes the cells from the container's width each frame, as the board's resizer does.
    record(container).on["update"] = [&] { grid.cellSize = {container.rect.w / 3, container.rect.w / 3}; };

    engine.runFrame();
    // A third of 600 is 200. The layout has to run after the updates, or this first frame would
    // still use the grid's earlier cell size.
    EXPECT_FLOAT_EQ(container.child(0)->rect.w, 200);
    // Changes only the container. The update turns it into cells of 300 / 3 = 100, and the
    // children must have that width after a single frame.
    container.rect.w = 300;
    engine.runFrame();
    EXPECT_FLOAT_EQ(container.child(0)->rect.w, 100);
}

TEST_F(UiTest, AnAudioSourceIsHeardWhenPlayedAndStopsWhenStoppedHiddenOrDestroyed) {
    GameObject& camera = make("Main Camera");
    auto& music = camera.addComponent<AudioSource>();
    music.clip = std::make_shared<engine::AudioClip>(engine::AudioClip{"theme", "Audio/theme.ogg"});
    music.loop = true;
    // Moves the frame count to 2, so the frame noted for the sound below can be told from a
    // default of zero.
    engine.runFrames(2);

    music.play();
    ASSERT_EQ(backend.recorder().played().size(), 1u);
    const engine::PlayedSound& heard = backend.recorder().played().front();
    EXPECT_EQ(heard.object, "Main Camera");
    EXPECT_EQ(heard.clip, "theme");
    EXPECT_TRUE(heard.loop);
    // The sound is noted with the frame in which play was called, without waiting for another one
    // to run.
    EXPECT_EQ(heard.frame, 2u);
    EXPECT_TRUE(music.isPlaying());
    music.stop();
    EXPECT_FALSE(music.isPlaying());

    music.play();
    // Hiding the object silences the source at once, with no frame in between.
    camera.setActive(false);
    EXPECT_FALSE(music.isPlaying());

    camera.setActive(true);
    // Started again so that the source is playing when its object is destroyed.
    music.play();
    // Starts as true, so the check at the end also fails if onDestroy never runs.
    bool playingWhenDestroyed = true;
    // Looks from inside onDestroy, while the source can still be asked. After the frame the
    // reference to it may no longer be used.
    record(camera).on["onDestroy"] = [&] { playingWhenDestroyed = music.isPlaying(); };
    camera.destroy();
    engine.runFrame();
    EXPECT_FALSE(playingWhenDestroyed);
}

TEST_F(UiTest, AnAudioSourceWithoutAClipPlaysNothing) {
    auto& silent = make("Silent").addComponent<AudioSource>();
    silent.play();
    // Nothing may reach the backend either, so a missing clip counts as no sound rather than an
    // empty one.
    EXPECT_TRUE(backend.recorder().played().empty());
    EXPECT_FALSE(silent.isPlaying());
}

}  // namespace
