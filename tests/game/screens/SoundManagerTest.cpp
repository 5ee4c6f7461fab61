// Which effect a sound request plays, and the music on "Main Camera".

#include "engine/ui/AudioSource.h"
#include "screens/SoundManager.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Loads a scene with a single SoundManager, sends it requests from named objects, and reads what
// the backend recorded. The manager keeps the clip it chose last, so the order of requests within
// a test matters. The music test uses a real board instead.
class SoundManagerTest : public GameSceneTest {
protected:
    SoundManager& sounds() {
        engine.registerScene("Sounds", [](engine::GameObject& root) {
            auto& manager = root.addChild("Sounds").addComponent<SoundManager>();
            // Each clip carries its field's name, so a recorded clip tells which field was chosen.
            for (auto [clip, name] : {std::pair{&manager.click, "click"},
                                      {&manager.match, "match"},
                                      {&manager.unmatch, "unmatch"},
                                      {&manager.levelUp, "levelUp"}}) {
                *clip = std::make_shared<engine::AudioClip>(engine::AudioClip{name, name});
            }
        });
        EXPECT_TRUE(engine.loadSceneNow("Sounds"));
        return *engine.find("Sounds")->getComponent<SoundManager>();
    }
    // Reuses an object that exists, so repeated requests for "Grid4X3" come from the same one.
    engine::GameObject& object(const std::string& name) {
        engine::GameObject* found = engine.find(name);
        return found ? *found : engine.createObject(name);
    }
    /// What one request played: "object:clip", or "" for nothing.
    std::string request(SoundManager& manager, const std::string& name, const std::string& word) {
        // The recorder keeps earlier plays, so its last entry may belong to an older request.
        // Comparing the count before and after tells a new play from silence.
        const std::size_t before = backend.recorder().played().size();
        manager.PlaySound(object(name), word);
        const auto& played = backend.recorder().played();
        return played.size() == before ? "" : played.back().object + ":" + played.back().clip;
    }
};

TEST_F(SoundManagerTest, TheObjectsNameAndTheWordChooseTheClipAndOtherwiseTheLastOnePlaysAgain) {
    struct Case {
        const char* object;
        const char* word;
        const char* played;
    };
    // In order: each request sees the clip the one before it chose.
    const std::vector<Case> cases = {
        {"Panel", "", ""},  // nothing chosen yet, nothing to play
        {"TileButton (3)", "", "TileButton (3):click"},
        {"Grid4X3", "match", "Grid4X3:match"},
        {"Panel", "", "Panel:match"},
        {"Grid4X3", "unmatch", "Grid4X3:unmatch"},
        {"Grid4X3", "", "Grid4X3:unmatch"},
        {"WinScreen", "", "WinScreen:levelUp"},
        {"WinScreenButton", "", "WinScreenButton:click"},  // "WinScreen" must be the whole name
        {"ButtonGrid", "unmatch", "ButtonGrid:unmatch"},   // the later rule wins
        {"grid", "match", "grid:unmatch"},                 // letter case counts
        {"Grid4X3", "MATCH", "Grid4X3:unmatch"},
    };
    Globals::sound = true;
    SoundManager& manager = sounds();
    // One manager serves the whole table. The second "Panel" request, for example, names no clip
    // and plays "match", left by "Grid4X3" just before it.
    for (const auto& c : cases) {
        EXPECT_EQ(request(manager, c.object, c.word), c.played) << c.object << " / '" << c.word << "'";
    }
    // The test adds no AudioSource to this object, so it must have come from the request.
    EXPECT_NE(object("Grid4X3").getComponent<engine::AudioSource>(), nullptr) << "the sound plays from the object";
}

TEST_F(SoundManagerTest, WithSoundOffNothingPlaysForAnyObject) {
    Globals::sound = false;
    SoundManager& manager = sounds();
    for (const char* name : {"TileButton (1)", "WinScreen", "Grid8x8"}) {
        for (const char* word : {"", "match", "unmatch"}) EXPECT_EQ(request(manager, name, word), "") << name << word;
    }
    // With sound off the request does not even choose a clip, so none is waiting for later.
    EXPECT_EQ(manager.playClip, nullptr);
}

TEST_F(SoundManagerTest, TheBoardPlaysOrStopsTheMusicByTheSwitch) {
    for (bool music : {true, false}) {
        play("NoTimeLimit", 1);
        Globals::music = music;
        auto* source = engine.find("Main Camera")->getComponent<engine::AudioSource>();
        // Started by hand, so the case with music off has something to stop.
        source->play();
        engine.find("Sounds")->getComponent<SoundManager>()->BackgroundMusic();
        EXPECT_EQ(source->isPlaying(), music);
        EXPECT_TRUE(source->loop);
    }
    // And the board's own set-up does the same when it starts.
    Globals::music = true;
    // A fresh board, this time without a direct call to BackgroundMusic(): the music must start
    // from the board's own set-up.
    play("NoTimeLimit", 1);
    EXPECT_TRUE(engine.find("Main Camera")->getComponent<engine::AudioSource>()->isPlaying());
    EXPECT_EQ(backend.recorder().played().back().clip, "music");
}

}  // namespace
