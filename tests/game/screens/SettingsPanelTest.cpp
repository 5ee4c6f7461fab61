// The sound, music and motion switches: the settings panel's faces and presses, the music
// on "Main Camera", which way back from a board keeps the player's switches, and the
// reduce-motion setting kept on the device.

#include <string>

#include "engine/Preferences.h"
#include "engine/ui/AudioSource.h"
#include "screens/SettingsPanel.h"
#include "state/ReduceMotion.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

class SettingsPanelTest : public MenuTest {
protected:
    SettingsPanel& settingsPanel() { return *ui().SettingPanel->getComponent<SettingsPanel>(); }
    /// Which face of each switch shows: "sound on, music off" and the like.
    std::string faces() {
        SettingsPanel& panel = settingsPanel();
        auto face = [](const engine::Handle<engine::GameObject>& on, const engine::Handle<engine::GameObject>& off) {
            if (on->activeSelf() == off->activeSelf()) return std::string("both faces alike");
            return std::string(on->activeSelf() ? "on" : "off");
        };
        return "sound " + face(panel.SoundOn, panel.SoundOff) + ", music " + face(panel.MusicOn, panel.MusicOff);
    }
    bool musicPlaying() { return engine.find("Main Camera")->getComponent<engine::AudioSource>()->isPlaying(); }
    void openSettings() {
        showOnly({"MenuPanel"});
        press("MenuPanel/Settings");
    }
    /// From the menu to a level, by the buttons.
    void playLevelOne() {
        showOnly({"MenuPanel"});
        press("MenuPanel/Play");
        press("ModeSelectionPanel/NoTimeLimit");
        press("Mode1LevelSelection/Levels/Grid3X2");
        engine.runFrame();
        ASSERT_EQ(engine.sceneName(), "GameScene");
    }
    void homeFromTheWinScreen() {
        ui().WinPopUp->setActive(true);
        press("WinPopUp/Home");
        ASSERT_EQ(engine.sceneName(), "MenuScene");
    }
    void homeFromThePauseScreen() {
        press("Pause");
        press("PauseScreen/Home");
        ASSERT_EQ(engine.sceneName(), "MenuScene");
    }
};

TEST_F(SettingsPanelTest, TheFacesFollowTheSwitchesWhenThePanelIsFirstShownOnly) {
    struct Case {
        bool sound, music;
        const char* faces;
    };
    for (const Case& c : {Case{true, true, "sound on, music on"}, Case{true, false, "sound on, music off"},
                          Case{false, true, "sound off, music on"}, Case{false, false, "sound off, music off"}}) {
        SCOPED_TRACE(c.faces);
        openMenu();
        Globals::sound = c.sound;
        Globals::music = c.music;
        openSettings();
        EXPECT_EQ(faces(), c.faces);

        // Later visits show the faces as they were left.
        press("SettingPanel/Home");
        Globals::sound = !c.sound;
        Globals::music = !c.music;
        openSettings();
        EXPECT_EQ(faces(), c.faces);
    }
}

TEST_F(SettingsPanelTest, TrueSwitchesOffAndFalseOnAndTheMusicFollowsAtOnce) {
    openMenu();
    ASSERT_TRUE(Globals::sound && Globals::music) << "the first menu switches both on";
    ASSERT_TRUE(musicPlaying());
    openSettings();
    ASSERT_EQ(faces(), "sound on, music on");

    press("SettingPanel/MusicOn");
    EXPECT_FALSE(Globals::music);
    EXPECT_FALSE(musicPlaying()) << "stopped at once";
    press("SettingPanel/SoundOn");
    EXPECT_FALSE(Globals::sound);
    EXPECT_EQ(faces(), "sound off, music off");

    press("SettingPanel/MusicOff");
    EXPECT_TRUE(Globals::music);
    EXPECT_TRUE(musicPlaying());
    press("SettingPanel/SoundOff");
    EXPECT_TRUE(Globals::sound);

    // The same through the panel's own operations.
    struct Call {
        bool music;  // SetMusic, or SetSound
        bool status;
        bool switchedOn;
    };
    for (const Call& call :
         {Call{false, true, false}, Call{false, false, true}, Call{true, true, false}, Call{true, false, true}}) {
        if (call.music) {
            settingsPanel().SetMusic(call.status);
            EXPECT_EQ(Globals::music, call.switchedOn);
            EXPECT_EQ(musicPlaying(), call.switchedOn);
        } else {
            settingsPanel().SetSound(call.status);
            EXPECT_EQ(Globals::sound, call.switchedOn);
        }
    }
}

TEST_F(SettingsPanelTest, TheSwitchesSurviveTheGameSceneHomeButThePauseScreenHomeBeforeItTurnsThemOnAgain) {
    // Music off in the first menu: the board starts without it.
    openMenu();
    openSettings();
    press("SettingPanel/MusicOn");
    press("SettingPanel/SoundOn");
    playLevelOne();
    EXPECT_FALSE(musicPlaying());
    EXPECT_FALSE(Globals::sound);

    // No game-scene "Home" yet in this run: the pause screen's leads to a menu that switches
    // both on again.
    homeFromThePauseScreen();
    EXPECT_FALSE(Globals::flag);
    EXPECT_TRUE(Globals::sound);
    EXPECT_TRUE(Globals::music);
    EXPECT_TRUE(musicPlaying());

    // Off again; the win screen's "Home" keeps them, and so does every way back after it.
    openSettings();
    EXPECT_EQ(faces(), "sound on, music on");
    press("SettingPanel/MusicOn");
    press("SettingPanel/SoundOn");
    playLevelOne();
    homeFromTheWinScreen();
    EXPECT_TRUE(Globals::flag);
    EXPECT_FALSE(Globals::sound);
    EXPECT_FALSE(Globals::music);
    EXPECT_FALSE(musicPlaying());
    openSettings();
    EXPECT_EQ(faces(), "sound off, music off");

    playLevelOne();
    homeFromThePauseScreen();
    EXPECT_TRUE(Globals::flag) << "the pause screen leaves the flag as it is";
    EXPECT_FALSE(Globals::sound);
    EXPECT_FALSE(musicPlaying());
}

TEST_F(SettingsPanelTest, TheMotionSwitchKeepsTheReduceMotionSettingOnTheDevice) {
    openMenu();
    openSettings();
    SettingsPanel& panel = settingsPanel();
    EXPECT_TRUE(panel.MotionOn->activeSelf() && !panel.MotionOff->activeSelf()) << "tiles flip unless asked not to";
    EXPECT_FALSE(engine.preferences().hasKey("ReduceMotion"));

    press("SettingPanel/MotionOn");
    EXPECT_EQ(engine.preferences().getInt("ReduceMotion"), 1);
    EXPECT_TRUE(ReduceMotion::isOn(engine));
    EXPECT_TRUE(panel.MotionOff->activeSelf() && !panel.MotionOn->activeSelf());

    // Unlike sound and music, a later menu shows what the device kept.
    openMenu();
    openSettings();
    EXPECT_TRUE(settingsPanel().MotionOff->activeSelf() && !settingsPanel().MotionOn->activeSelf());
    EXPECT_EQ(engine::Preferences(engine.preferences().file(), log).getInt("ReduceMotion"), 1)
        << "written to the store's file";

    press("SettingPanel/MotionOff");
    EXPECT_FALSE(ReduceMotion::isOn(engine));
    EXPECT_TRUE(settingsPanel().MotionOn->activeSelf());
}

}  // namespace
