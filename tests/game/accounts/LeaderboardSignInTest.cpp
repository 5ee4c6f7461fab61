// The leaderboard panel's own sign-in: the continue step that runs when the panel's
// controller is created, and the Google and Facebook controls, with and without a network.

#include <string>

#include "leaderboard/LeaderBoardHandller.h"
#include "tests/game/accounts/SignInFixture.h"

namespace accountstest {
namespace {

class LeaderboardSignInTest : public SignInTest {
protected:
    LeaderboardSignInTest() {
        engine.registerScene("Leaderboard", [](engine::GameObject& root) {
            root.addChild("LeaderBoardHandller").addComponent<LeaderBoardHandller>();
        });
    }
    LeaderBoardHandller& handler() { return *engine.findComponent<LeaderBoardHandller>(); }
};

TEST_F(LeaderboardSignInTest, CreationMarksTheContinueAndWritesOnlyForAnAnonymousPlayer) {
    Globals::logedInUsername = "Ada Lovelace";
    Globals::logedInUserid = "ada@example.org";
    struct Case {
        const char* what;
        const char* playerType;  // nullptr: absent
        bool writes;
    };
    const Case cases[] = {
        {"absent", nullptr, false},
        {"another value", "REGULAR", false},
        {"other letter case", "anony", false},
        {"a trailing blank", "ANONY ", false},
        {"anonymous", "ANONY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.playerType) prefs().setString("PLAYERTYPE", c.playerType);
        prefs().setString("USERID", "u1");
        prefs().setString("CONTINUED", "");
        tree.setJsonAt("Leaderboards", "null");
        start("Leaderboard");
        frames(2);
        EXPECT_EQ(prefs().getString("CONTINUED"), "YES");
        const Json expected =
            c.writes ? Json{{"LeaderBoard", {{"u1", {{"Email", "ada@example.org"}, {"Name", "Ada Lovelace"}}}}}}
                     : Json(nullptr);
        EXPECT_EQ(at("Leaderboards"), expected);
        EXPECT_EQ(at("LeaderBoard"), nullptr);  // the mode boards are not touched
    }
}

TEST_F(LeaderboardSignInTest, GoogleSignInOnThePanelNamesTheAnonymousPlayersEntry) {
    prefs().setString("PLAYERTYPE", "ANONY");
    prefs().setString("USERID", "u1");
    start("Leaderboard");
    tree.setJsonAt("Leaderboards", "null");  // what creation wrote for a player with no name

    chooser.answer(AuthProvider::Google, AccountChoice::account("Ada Lovelace", "ada@example.org"));
    handler().ContinueWithGoogle();
    ASSERT_TRUE(frameUntil([&] { return at("Leaderboards") != nullptr; }));
    EXPECT_EQ(at("Leaderboards/LeaderBoard/u1"), (Json{{"Email", "ada@example.org"}, {"Name", "Ada Lovelace"}}));
    const std::string googleId = account(AuthProvider::Google, "Ada Lovelace", "ada@example.org").id;
    EXPECT_TRUE(log.contains("Welcome: " + googleId + "!"));
    // No sign-in with the service, no player, no records.
    EXPECT_TRUE(recordingAuth.seen.empty());
    EXPECT_FALSE(Globals::isLogedIn);
    EXPECT_EQ(at("Player"), nullptr);

    // The panel installs a configuration the device sign-in accepts even after the sign-in
    // panel used its own, and ends that no longer write anything.
    for (const AccountChoice& choice : {AccountChoice::cancelled(), AccountChoice::failed("no connection")}) {
        tree.setJsonAt("Leaderboards", "null");
        chooser.answer(AuthProvider::Google, choice);
        handler().ContinueWithGoogle();
        frames(5);
        EXPECT_EQ(at("Leaderboards"), nullptr);
    }
    EXPECT_TRUE(log.contains("[info] Canceled"));
    EXPECT_TRUE(log.contains("Got Error: 12500 no connection"));
    EXPECT_FALSE(log.contains("cannot change"));
}

TEST_F(LeaderboardSignInTest, FacebookControlLogsInOnlyWhenNotLoggedInAndReadsThePlayer) {
    // The login needs its set-up, which the sign-in panel's controller does in its creation.
    start("SignIn");
    ASSERT_TRUE(frameUntil([&] { return facebook.isInitialized(); }));
    start("Leaderboard");

    chooser.answer(AuthProvider::Facebook, AccountChoice::account("Grace Hopper", "grace@example.org"));
    handler().ContinueWithFacebook();
    ASSERT_TRUE(frameUntil([&] { return facebook.isLoggedIn(); }));
    frames(5);  // the graph's answer is read and left unused
    EXPECT_TRUE(recordingAuth.seen.empty());
    EXPECT_FALSE(Globals::isLogedIn);

    log.takeNew();
    handler().ContinueWithFacebook();
    frames(3);
    EXPECT_EQ(log.takeNew(), std::vector<std::string>{"[info] Already Logged in"});
    EXPECT_EQ(chooser.waiting(AuthProvider::Facebook), 0u);
}

TEST_F(LeaderboardSignInTest, WithoutANetworkTheControlsStartNothing) {
    settings.networkReachable = false;
    start("Leaderboard");
    log.takeNew();
    handler().ContinueWithGoogle();
    handler().ContinueWithFacebook();
    frames(3);
    EXPECT_EQ(log.takeNew(), std::vector<std::string>{"[info] No Internet"});  // Facebook stays silent
    EXPECT_EQ(chooser.waiting(AuthProvider::Google), 0u);
    EXPECT_EQ(chooser.waiting(AuthProvider::Facebook), 0u);
    EXPECT_FALSE(google.configuration());
}

}  // namespace
}  // namespace accountstest
