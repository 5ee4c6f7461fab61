// Screens that answer the player: a bought boost shows as owned, a share says "Shared", an
// empty leaderboard says so, the menu says who is signed in, a greyed sign-in button says
// why, every menu and pop-up button clicks while sound is on, the timed loading bar gives way
// to a press and says so, the text size is a setting that stays, and a picked tile carries a
// mark that a hint's reveal does not.

#include <map>
#include <string>
#include <vector>

#include "board/GridHandller.h"
#include "board/Tile.h"
#include "engine/Preferences.h"
#include "engine/ui/Text.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using menutest::MenuTest;

// Plays through the real menu and game scenes by pressing buttons, then reads the answer off the
// scene's objects by their paths. A test opens a scene, shows the panels it needs, presses, and
// runs further frames until the answer is due; answers that come from a service are awaited with
// frameUntil. Globals, the preferences and the tree outlive a scene load. Tests therefore set them
// before opening the menu, and a later case in a loop inherits whatever an earlier one wrote.
class ScreensAnswerTest : public MenuTest {
protected:
    // Finds hidden objects too, and takes the first match. A path that matches nothing makes at(0)
    // throw, which fails the test instead of reading a null object.
    engine::GameObject& object(const std::string& path) { return *engine.findAllByPath(path, false).at(0); }
    std::string textOf(const std::string& path) { return object(path).getComponent<engine::Text>()->text; }
    bool shown(const std::string& path) { return object(path).activeInScene(); }
    /// The menu from its start until the image check has shown the sign-in panel.
    void openMenuUntilSignIn() {
        openMenu();
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(engine.runUntil([&] { return panels().at("SignInPanel"); }, 900));
    }
    int clicksOn(const std::string& name) {
        int clicks = 0;
        // Adds 1 for a click by this object and 0 for any other sound. The recorder is not cleared
        // between presses, so the counts run on through the whole test.
        for (const auto& sound : backend.recorder().played()) clicks += sound.object == name && sound.clip == "click";
        return clicks;
    }
};

TEST_F(ScreensAnswerTest, ABoughtBoostShowsAsOwnedOnceItsFlagIsOnAndTheOthersStayOffers) {
    Globals::id = "p1";
    openMenu();
    showOnly({"MenuPanel", "ShopPanel"});
    EXPECT_EQ(textOf("HintBoost/Label"), "5 hints a board");
    EXPECT_FALSE(shown("HintBoost/OwnedTick"));
    press("ShopPanel/HintBoost");
    // The purchase is not finished in the frame of the press, so the test waits for the flag
    // before it looks at the label.
    ASSERT_TRUE(frameUntil([&] { return Globals::isHintIncreased; }));
    engine.runFrame();
    EXPECT_EQ(textOf("HintBoost/Label"), "Owned: 5 hints a board");
    EXPECT_TRUE(shown("HintBoost/OwnedTick"));
    for (const char* offer : {"TimeBoost", "MovesBoost"}) {
        EXPECT_FALSE(shown(std::string(offer) + "/OwnedTick")) << offer;
    }
    // A later visit of the menu shows it owned from the start.
    openMenu();
    // Checks the tick's own state, because this second visit has not opened the shop panel around
    // it.
    EXPECT_TRUE(object("HintBoost/OwnedTick").activeSelf());
}

TEST_F(ScreensAnswerTest, EachShareSaysSharedForAMomentAndTheScreenshotIsTakenBeforeIt) {
    openMenu();
    showOnly({"MenuPanel"});
    EXPECT_FALSE(shown("Canvas/Toast"));
    press("MenuPanel/Share");
    engine.runFrame();
    EXPECT_TRUE(shown("Canvas/Toast"));
    EXPECT_EQ(textOf("Toast/Text"), "Shared");
    // 120 frames at 60 a second, which the toast must not outlast.
    seconds(2);
    EXPECT_FALSE(shown("Canvas/Toast")) << "it goes by itself";

    openGame("NoTimeLimit", 1);
    ui().WinPopUp->setActive(true);
    press("WinPopUp/ShareScreenShot");
    EXPECT_TRUE(shareSheet.lastRequest().has_value());
    EXPECT_TRUE(shown("Canvas/Toast"));
}

TEST_F(ScreensAnswerTest, AnEmptyLeaderboardSaysSoAndANoteGoesOnceAPlayerHasScored) {
    openMenu();
    showOnly({"MenuPanel"});
    press("MenuPanel/Leaderboard");
    EXPECT_FALSE(shown("LeaderBoardPanel/NoScores")) << "not before the tree has answered";
    ASSERT_TRUE(frameUntil([&] { return shown("LeaderBoardPanel/NoScores"); }));
    EXPECT_EQ(textOf("NoScores/Text"), "No scores yet");

    // Writes a score straight into the tree while the panel is open: the note has to go without
    // the leaderboard being opened again.
    tree.root()
        .child("LeaderBoard")
        .child("NoTimeLimitMode")
        .child("p1")
        .setRawJson(R"({"Name":"Ada","PicUrl":"","Level":2,"Score":40})");
    ASSERT_TRUE(frameUntil([&] { return !shown("LeaderBoardPanel/NoScores"); }));
}

TEST_F(ScreensAnswerTest, NotSignedInTheLeaderboardSaysThatSigningInPutsThePlayerOnIt) {
    const std::string signIn = "Sign in to be on the leaderboard";
    struct Case {
        const char* player;  // "" for nobody signed in
        bool rows;
        const char* hint;  // under "No scores yet"; "" when the board has rows
        std::string ownRank;
    };
    // Every pairing of signed in or not with rows or none. An empty board puts its advice under
    // the note; a board with rows uses the player's own rank line, and only for somebody not
    // signed in.
    const Case cases[] = {
        {"", false, "Sign in to be on the leaderboard", ""},
        {"", true, "", signIn},
        {"p9", false, "Win a level of this mode to be the first here", ""},
        {"p9", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.player) + (c.rows ? " with rows" : " on an empty board"));
        // The tree is shared by the cases, so the row written by the second case would still be
        // there for the third, which needs an empty board.
        tree.root().child("LeaderBoard").setRawJson("null");
        if (c.rows) {
            tree.root()
                .child("LeaderBoard")
                .child("NoTimeLimitMode")
                .child("p1")
                .setRawJson(R"({"Name":"Ada","PicUrl":"","Level":2,"Score":40})");
        }
        Globals::id = c.player;
        openMenu();
        showOnly({"MenuPanel"});
        press("MenuPanel/Leaderboard");
        // Either sign proves that the tree has answered. Checking earlier could mistake a board
        // still waiting for one without a note.
        ASSERT_TRUE(frameUntil([&] {
            return c.rows ? !engine.findComponent<LeaderBoardHandller>()->shownRows().empty()
                          : shown("LeaderBoardPanel/NoScores");
        }));
        engine.runFrames(2);
        EXPECT_EQ(shown("LeaderBoardPanel/NoScores"), !c.rows);
        if (!c.rows) {
            EXPECT_EQ(textOf("NoScores/Hint"), c.hint);
        }
        // In the last case p9 is signed in but only p1 has a row, so the line stays empty: no rank
        // to give and no need to ask for a sign-in.
        EXPECT_EQ(textOf("LeaderBoardPanel/OwnRank"), c.ownRank);
    }
}

TEST_F(ScreensAnswerTest, TheMenuSaysWhoIsSignedIn) {
    struct Case {
        const char* id;
        const char* name;
        const char* email;
        const char* line;
    };
    // An empty id means nobody is signed in. With an id, the name is used, and the e-mail address
    // stands in when the name is empty.
    for (const Case& c : {Case{"", "", "", "Not signed in"}, Case{"p1", "Ada", "ada@example.org", "Signed in as Ada"},
                          Case{"p2", "", "bo@example.org", "Signed in as bo@example.org"}}) {
        SCOPED_TRACE(c.line);
        Globals::id = c.id;
        Globals::logedInUsername = c.name;
        Globals::logedInUserid = c.email;
        openMenu();
        showOnly({"MenuPanel"});
        engine.runFrame();
        EXPECT_TRUE(shown("MenuPanel/SignedIn"));
        EXPECT_EQ(textOf("MenuPanel/SignedIn"), c.line);
    }
    // A sign-in while the menu is up shows at once.
    Globals::id = "p3";
    // The address of the last case is still set, so this also shows that a name wins over it.
    Globals::logedInUsername = "Cy";
    engine.runFrame();
    EXPECT_EQ(textOf("MenuPanel/SignedIn"), "Signed in as Cy");
}

TEST_F(ScreensAnswerTest, AGreyedSignInButtonSaysWhyUnderIt) {
    struct Case {
        const char* key;
        bool googleReason, facebookReason;
    };
    // The order matters, since the preferences keep their keys between cases. By the third case
    // both keys are "true", and then only the Facebook button is locked.
    for (const Case& c :
         {Case{nullptr, false, false}, Case{"FBLogin", true, false}, Case{"GoogleLogin", false, true}}) {
        SCOPED_TRACE(c.key ? c.key : "a fresh device");
        if (c.key) engine.preferences().setString(c.key, "true");
        openMenuUntilSignIn();
        engine.runFrame();
        EXPECT_EQ(shown("SignInPanel/GoogleLockedReason"), c.googleReason);
        EXPECT_EQ(shown("SignInPanel/FacebookLockedReason"), c.facebookReason);
    }
    EXPECT_EQ(textOf("SignInPanel/FacebookLockedReason"), "This device used Google before");
}

TEST_F(ScreensAnswerTest, MenuAndPopUpButtonsClickOnEveryPressWhileSoundIsOn) {
    openMenuUntilSignIn();  // the menu's start switches sound on
    press("SignInPanel/Continue");
    press("MenuPanel/Settings");
    press("SettingPanel/Home");
    press("MenuPanel/Settings");
    // Two presses of Settings give two clicks, so a button is heard each time and not just the
    // first.
    EXPECT_EQ(clicksOn("Continue"), 1);
    EXPECT_EQ(clicksOn("Settings"), 2);
    EXPECT_EQ(clicksOn("Home"), 1);

    press("SettingPanel/SoundOn");  // sound off: this press is already silent
    press("SettingPanel/Home");
    press("MenuPanel/Shop");
    EXPECT_EQ(clicksOn("SoundOn"), 0);
    EXPECT_EQ(clicksOn("Shop"), 0);
    // Still the one click from before the sound went off; the second press of Home added nothing.
    EXPECT_EQ(clicksOn("Home"), 1);

    press("MenuPanel/Settings");
    press("SettingPanel/SoundOff");  // on again: heard
    EXPECT_EQ(clicksOn("SoundOff"), 1);

    openGame("NoTimeLimit", 1);
    press("Header/Pause");
    press("PausePopUp");
    EXPECT_EQ(clicksOn("Pause"), 1);
    EXPECT_EQ(clicksOn("PausePopUp"), 1);
}

TEST_F(ScreensAnswerTest, APressSkipsTheTimedLoadingBarOnceThePicturesAreIn) {
    // With the pictures marked as complete, the menu starts no download and the loading screen is
    // only the timed bar, which may be skipped.
    engine.preferences().setString("DownloadStatus", "Complete");
    openMenu();
    engine.runFrames(30);
    ASSERT_TRUE(panels().at("loadingPanel"));
    // About 31 frames have run, counting the one in openMenu. Out of roughly 600 for the full bar
    // that is a fill near 0.05, inside the bounds below.
    const float fill = object("LoadingBar/fill").getComponent<engine::Image>()->fillAmount;
    EXPECT_GT(fill, 0);
    EXPECT_LT(fill, 0.1f) << "half a second into about ten";
    EXPECT_TRUE(shown("LoadingPanel/SkipHint")) << "the bar says it can be skipped";
    EXPECT_EQ(textOf("LoadingPanel/SkipHint"), "Tap to skip");
    // The loading panel is itself the button, so a press anywhere on it skips.
    press(*ui().loadingPanel);
    // Asks for the hint's own state: inside a hidden panel it would count as not shown even if it
    // had been left on.
    EXPECT_FALSE(object("LoadingPanel/SkipHint").activeSelf());
    EXPECT_FALSE(panels().at("loadingPanel"));
    EXPECT_TRUE(panels().at("SignInPanel"));
    // Nearly 12 seconds, longer than the bar would have taken, so a timer left running would have
    // fired by now.
    engine.runFrames(700);
    EXPECT_TRUE(panels().at("SignInPanel")) << "the bar does not come back to open the panel again";
    EXPECT_FALSE(ui().loadingPanel->getComponent<engine::Button>()->pressable);
}

TEST_F(ScreensAnswerTest, TheLoadingScreenTakesNoSkipWhileThePicturesDownload) {
    openMenu();  // no "DownloadStatus": the start-up download runs
    EXPECT_FALSE(ui().loadingPanel->getComponent<engine::Button>()->pressable);
    EXPECT_FALSE(shown("LoadingPanel/SkipHint"));
}

TEST_F(ScreensAnswerTest, TheTextSizeIsASwitchThatIsKeptAndScalesEveryText) {
    openMenu();
    showOnly({"MenuPanel", "SettingPanel"});
    EXPECT_FLOAT_EQ(engine.textScale(), 1);
    // Each button is named after the size in force, so pressing TextNormal changes to large and
    // TextLarge changes back.
    press("SettingPanel/TextNormal");
    EXPECT_FLOAT_EQ(engine.textScale(), 1.25f);
    EXPECT_EQ(engine.preferences().getString("TextSize"), "large");

    // A new run: the engine starts at normal size, and the scene takes the kept choice.
    engine.setTextScale(1);
    openMenu();
    EXPECT_FLOAT_EQ(engine.textScale(), 1.25f);
    EXPECT_TRUE(object("SettingPanel/TextLarge").activeSelf());
    showOnly({"MenuPanel", "SettingPanel"});
    press("SettingPanel/TextLarge");
    EXPECT_FLOAT_EQ(engine.textScale(), 1);
    EXPECT_EQ(engine.preferences().getString("TextSize"), "normal");
}

TEST_F(ScreensAnswerTest, APickedTileIsMarkedAndATileTheHintShowsIsNot) {
    openGame("NoTimeLimit", 2);
    GridHandller& grid = *engine.findComponent<GridHandller>();
    engine::GameObject& picked = *grid.imageButton.at(0);
    engine::GameObject& other = *grid.imageButton.at(1);
    press(picked);
    // Gives the mark one more frame to follow the pick.
    engine.runFrame();
    EXPECT_TRUE(picked.findChild("PickedMark")->activeSelf());
    press("Header/Hint");
    engine.runFrame();
    EXPECT_TRUE(other.findChild("Picture")->activeSelf()) << "the hint shows every face";
    EXPECT_FALSE(other.findChild("PickedMark")->activeSelf());
    EXPECT_TRUE(picked.findChild("PickedMark")->activeSelf());
}

TEST_F(ScreensAnswerTest, EveryPickedTileIsMarkedTheOneAfterAMissedPairToo) {
    openGame("NoTimeLimit", 2);
    GridHandller& grid = *engine.findComponent<GridHandller>();
    // Groups the tiles by picture, so that misses and matches can be chosen on purpose wherever
    // the tiles lie on the board.
    std::map<int, std::vector<engine::GameObject*>> byPicture;
    for (const auto& tile : grid.imageButton) byPicture[tile->getComponent<Tile>()->instanceId].push_back(tile.get());
    auto it = byPicture.begin();
    engine::GameObject& a = *it->second[0];
    // Each step of the iterator moves to another picture, so a, b and c all differ. It then stays
    // on c's picture, whose second tile is d; the order of these lines must be kept.
    engine::GameObject& b = *(++it)->second[0];
    engine::GameObject& c = *(++it)->second[0];
    engine::GameObject& d = *it->second[1];  // c's pair
    auto marked = [](engine::GameObject& tile) { return tile.findChild("PickedMark")->activeSelf(); };
    struct Step {
        const char* what;
        engine::GameObject* pressed;
        std::vector<engine::GameObject*> markedAfter, unmarkedAfter;
    };
    // Pressing a then b is a miss and leaves both marked. Pressing c clears those two and marks c
    // alone, and d completes the pair, so c and d are marked together.
    const Step steps[] = {
        {"the first pick", &a, {&a}, {&b, &c}},
        {"a miss", &b, {&a, &b}, {&c}},
        {"the pick that turns the miss back", &c, {&c}, {&a, &b}},
        {"its match", &d, {&c, &d}, {&a, &b}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        press(*step.pressed);
        engine.runFrame();
        for (engine::GameObject* tile : step.markedAfter) EXPECT_TRUE(marked(*tile)) << tile->name();
        for (engine::GameObject* tile : step.unmarkedAfter) EXPECT_FALSE(marked(*tile)) << tile->name();
    }
    // Allows the matched pair time to leave the board.
    seconds(1);
    EXPECT_FALSE(marked(c) || marked(d)) << "a matched pair, gone, shows no mark";
}

}  // namespace
