// Scene loading: by name, at the end of the frame that asked, keeping only the objects
// marked to survive.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Handle;
using enginetest::Journal;

// Has no end of its own, so it goes on writing one entry per frame until something stops it.
engine::Routine everyFrame(Journal& journal, std::string label) {
    for (;;) {
        journal.push_back(label);
        co_await engine::NextFrame{};
    }
}

class SceneTest : public enginetest::EngineTest {
protected:
    // Registers both scenes and enters the menu with one frame already run. That frame uses up the
    // menu's start calls, and take() then drains the journal, so each test sees only what it
    // causes itself.
    void SetUp() override {
        engine.registerScene("MenuScene", [this](GameObject& root) {
            GameObject& menu = child(root, "Menu");
            record(menu);
            record(child(menu, "PlayButton"));
        });
        engine.registerScene("GameScene", [this](GameObject& root) { record(child(root, "Board")); });
        ASSERT_TRUE(engine.loadSceneNow("MenuScene"));
        engine.runFrame();
        take();
    }
};

TEST_F(SceneTest, ALoadTakesEffectAtTheEndOfTheFrameThatAskedForIt) {
    auto* menu = engine.find("Menu")->getComponent<enginetest::Recorder>();
    // Asks for the load from the first object's update, so the PlayButton update after it shows
    // that the frame is finished with the old scene.
    menu->on["update"] = [&] { engine.loadScene("GameScene"); };
    engine.runFrame();

    // The rest of the frame still belongs to the old scene; its objects go before the
    // new scene wakes, and the new one starts in the next frame.
    EXPECT_EQ(take(), (Journal{"Menu.update", "PlayButton.update", "Menu.onDisable", "PlayButton.onDisable",
                               "Menu.onDestroy", "PlayButton.onDestroy", "Board.awake", "Board.onEnable"}));
    EXPECT_EQ(engine.sceneName(), "GameScene");
    EXPECT_EQ(engine.find("Menu"), nullptr);
    engine.runFrame();
    EXPECT_EQ(take(), (Journal{"Board.start", "Board.update"}));
}

TEST_F(SceneTest, ASceneLoadedAtOnceFromInsideAFrameWaitsForTheFrameToEnd) {
    auto* menu = engine.find("Menu")->getComponent<enginetest::Recorder>();
    bool accepted = false;
    // Inside a frame the call only accepts the request: it returns true, while the journal shows
    // the same order as loadScene, with the switch after the last update.
    menu->on["update"] = [&] { accepted = engine.loadSceneNow("GameScene"); };
    engine.runFrame();

    EXPECT_TRUE(accepted);
    EXPECT_EQ(take(), (Journal{"Menu.update", "PlayButton.update", "Menu.onDisable", "PlayButton.onDisable",
                               "Menu.onDestroy", "PlayButton.onDestroy", "Board.awake", "Board.onEnable"}));
    EXPECT_EQ(engine.sceneName(), "GameScene");
}

TEST_F(SceneTest, OnlyTheObjectsKeptAcrossScenesSurviveALoad) {
    GameObject& sounds = make("Sounds");
    auto& player = record(sounds);
    sounds.keepAcrossScenes();
    player.startRoutine("music", everyFrame(journal, "music"));
    // Handles turn false when their object is destroyed, whereas plain pointers would be left
    // dangling by the load.
    Handle<GameObject> menu(engine.find("Menu"));
    Handle<GameObject> button(engine.find("PlayButton"));

    engine.loadScene("GameScene");
    engine.runFrame();
    EXPECT_FALSE(menu);
    EXPECT_FALSE(button);
    EXPECT_EQ(engine.find("Sounds"), &sounds);
    // The filter matches part of an entry, so "Sounds.onD" covers both onDisable and onDestroy.
    EXPECT_EQ(take("Sounds.onD"), Journal{}) << "neither disabled nor destroyed";

    engine.runFrames(2);
    const Journal after = take();
    // One entry for each of the two frames: the routine was neither stopped nor started a second
    // time by the load.
    EXPECT_EQ(std::count(after.begin(), after.end(), "music"), 2) << "its routine runs on";
    EXPECT_EQ(std::count(after.begin(), after.end(), "Sounds.update"), 2);
}

TEST_F(SceneTest, ReloadingASceneBuildsItAfresh) {
    // The rebuilt scene has an object of the same name, so only a handle to the old one can show
    // that it was replaced.
    Handle<GameObject> oldMenu(engine.find("Menu"));
    engine.loadScene("MenuScene");
    engine.runFrame();
    EXPECT_FALSE(oldMenu);
    ASSERT_NE(engine.find("Menu"), nullptr);
    EXPECT_EQ(take(".awake"), (Journal{"Menu.awake", "PlayButton.awake"}));
}

TEST_F(SceneTest, AnUnknownSceneIsLoggedAndTheSceneStays) {
    engine.loadScene("NoSuchScene");
    engine.runFrame();
    EXPECT_EQ(engine.sceneName(), "MenuScene");
    EXPECT_NE(engine.find("Menu"), nullptr);
    EXPECT_FALSE(engine.loadSceneNow("NoSuchScene"));
    // One error for each of the two calls. The delayed load has no return value, so the log is its
    // only sign of failure.
    EXPECT_EQ(newErrors().size(), 2u);
    EXPECT_TRUE(log.contains("no scene named \"NoSuchScene\""));
}

TEST_F(SceneTest, OnlyARootObjectCanBeKeptAcrossScenes) {
    GameObject* button = engine.find("PlayButton");
    // The button is a child of the menu, so the request is refused with a message and the button
    // goes with its scene below.
    button->keepAcrossScenes();
    EXPECT_TRUE(log.contains("kept across scenes only as a root object"));
    Handle<GameObject> handle(button);
    engine.loadScene("GameScene");
    engine.runFrame();
    EXPECT_FALSE(handle);
}

}  // namespace
