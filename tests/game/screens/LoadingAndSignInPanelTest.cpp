// The menu's first screens: the loading screen, skipped once a board has been played in the
// run, and the sign-in panel, whose buttons follow the sign-in this device has had. Also
// the preference keys the menu reads and writes.

#include <string>
#include <vector>

#include "engine/Preferences.h"
#include "screens/LoadingActivation.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

class LoadingAndSignInPanelTest : public MenuTest {
protected:
    bool shown(const char* field) { return panels().at(field); }
    bool pressable(const std::string& path) {
        return engine.findAllByPath(path, false).at(0)->getComponent<engine::Button>()->pressable;
    }
    /// The menu from its start until the image check has shown the sign-in panel.
    void openMenuUntilSignIn() {
        openMenu();
        ASSERT_TRUE(engine.runUntil([&] { return shown("SignInPanel"); }, 900));
    }
};

TEST_F(LoadingAndSignInPanelTest, OnlyAnExactTrueDisablesTheOtherKindsButtonAndGoogleComesFirst) {
    struct Case {
        const char* google;    // "GoogleLogin" written before this run; nullptr: left as it was
        const char* facebook;  // "FBLogin" the same
        bool googlePressable;
        bool facebookPressable;
    };
    // In order: a key, once written, cannot be taken away again.
    const Case cases[] = {
        {nullptr, nullptr, true, true},  // a fresh installation offers both
        {nullptr, "TRUE", true, true},  {nullptr, "true", false, true},
        {"True", "true", false, true},   // letter case counts
        {"true ", "true", false, true},  // so does a trailing blank
        {"true", "true", true, false},   // both: only Facebook is disabled
        {"true", "false", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.google ? c.google : "(absent)") + " / " + (c.facebook ? c.facebook : "(absent)"));
        if (c.google) engine.preferences().setString("GoogleLogin", c.google);
        if (c.facebook) engine.preferences().setString("FBLogin", c.facebook);
        openMenuUntilSignIn();
        EXPECT_EQ(pressable("SignInPanel/GoogleSignIn"), c.googlePressable);
        EXPECT_EQ(pressable("SignInPanel/FacebookSignIn"), c.facebookPressable);
    }
}

TEST_F(LoadingAndSignInPanelTest, AFreshInstallationReadsEveryKeyAsEmptyAndTheMenuWritesOnlyItsTwoMarks) {
    engine::Preferences& prefs = engine.preferences();
    for (const char* key :
         {"USERID", "GoogleLogin", "FbUSERID", "FBLogin", "DownloadStatus", "PLAYERTYPE", "CONTINUED"}) {
        EXPECT_FALSE(prefs.hasKey(key)) << key;
        EXPECT_EQ(prefs.getString(key), "") << key;
        EXPECT_EQ(prefs.getInt(key), 0) << key;
    }
    openMenuUntilSignIn();
    using Entry = std::pair<std::string, engine::Preferences::Value>;
    EXPECT_EQ(prefs.entries(),
              (std::vector<Entry>{{"CONTINUED", std::string("YES")}, {"DownloadStatus", std::string("Complete")}}));
    EXPECT_FALSE(prefs.hasKey("continued")) << "keys are compared exactly";
}

TEST_F(LoadingAndSignInPanelTest, TheFirstMenuKeepsTheLoadingScreenAndAfterABoardTheMenuComesStraightUp) {
    openMenu();
    EXPECT_TRUE(shown("loadingPanel"));
    EXPECT_FALSE(shown("MenuPanel"));
    ASSERT_TRUE(engine.runUntil([&] { return shown("SignInPanel"); }, 900)) << "the image check runs";
    press("SignInPanel/Continue");
    ASSERT_TRUE(shown("MenuPanel"));
    EXPECT_FALSE(shown("SignInPanel"));

    press("MenuPanel/Play");
    press("ModeSelectionPanel/NoTimeLimit");
    press("Mode1LevelSelection/Levels/Grid3X2");
    engine.runFrame();
    ASSERT_EQ(engine.sceneName(), "GameScene");
    EXPECT_EQ(Globals::activeScene, "GameScene");

    // Home from the pause screen: a new menu scene, which skips its loading screen.
    press("Pause");
    press("PauseScreen/Home");
    ASSERT_EQ(engine.sceneName(), "MenuScene");
    EXPECT_FALSE(shown("loadingPanel"));
    EXPECT_TRUE(shown("MenuPanel"));
    EXPECT_TRUE(ui().loadingPanel->getComponent<LoadingActivation>()->uiHandler == &ui());
    // The skipped loading screen's image check never comes back with the sign-in panel.
    seconds(12);
    EXPECT_FALSE(shown("SignInPanel"));
    EXPECT_FALSE(shown("loadingPanel"));
    EXPECT_TRUE(shown("MenuPanel"));
}

}  // namespace
