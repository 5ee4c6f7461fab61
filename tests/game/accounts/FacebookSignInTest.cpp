// Facebook sign-in from the sign-in panel, on real frames: the menu at once, the player when
// the exchange succeeds, records for the first Facebook player of the device, and the game
// stopped while Facebook's screens cover it.

#include <string>

#include "tests/game/accounts/SignInFixture.h"

namespace accountstest {
namespace {

// Plays sign-ins through the scene's real FacebookHandller, with a scripted chooser in place of
// the player. Control passes in stages: the login ends on the device and opens the menu, the token
// goes through recordingAuth to the service, and the service's answer is handled in a later frame.
// Only then do Globals, the preferences and the records change, so the tests check the state on
// both sides of that gap. Each login must wait until facebook has been initialized.
class FacebookSignInTest : public SignInTest {
protected:
    void SetUp() override { start(); }

    std::string serviceId(const std::string& name, const std::string& email) {
        return platform::LocalAuthService::userIdFor(AuthProvider::Facebook,
                                                     account(AuthProvider::Facebook, name, email).id);
    }

    // A failed ASSERT here returns from this helper only, so the calling test still runs its
    // remaining lines.
    void expectFirstFacebookPlayer() {
        ASSERT_TRUE(frameUntil([&] { return facebook.isInitialized(); }));
        chooser.answer(AuthProvider::Facebook, AccountChoice::account("Grace Hopper", "grace@example.org"));
        facebookHandler().FacebookLogin();
        ASSERT_TRUE(frameUntil([&] { return menuShown(); }));
        // The exchange is still under way: the menu sees no player yet. Its answer, given on
        // the service's thread, waits for the next frame.
        EXPECT_FALSE(signInShown());
        // The login half is over and has left its token; only the exchange is outstanding.
        EXPECT_FALSE(facebookHandler().fbAccessToken.empty());
        // Waiting without running frames leaves the answer in the main-thread queue, where the
        // checks below can see that it has changed nothing yet.
        waitUntilIdle(auth);
        EXPECT_FALSE(Globals::isLogedIn);
        EXPECT_FALSE(prefs().hasKey("FbUSERID"));
        EXPECT_FALSE(engine.mainThread().empty());

        ASSERT_TRUE(frameUntil([&] { return Globals::isLogedIn; }));
        const std::string id = serviceId("Grace Hopper", "grace@example.org");
        EXPECT_EQ(Globals::id, id);  // the service's id, not Facebook's
        EXPECT_EQ(Globals::logedInUserid, "grace@example.org");
        EXPECT_EQ(Globals::logedInUsername, "Grace Hopper");
        EXPECT_EQ(prefs().getString("FbUSERID"), id);
        EXPECT_EQ(prefs().getString("FBLogin"), "true");
        EXPECT_TRUE(log.contains("User signed in successfully: \"Grace Hopper\" (\"" + id + "\")"));
        // The records carry the display name.
        ASSERT_TRUE(frameUntil([&] { return Globals::UserDataRef.size() == 3; }));
        EXPECT_EQ(at("Player/" + id + "/NoTimeLimitMode/Name"), "Grace Hopper");
        EXPECT_EQ(at("LeaderBoard/TimeLimitMode/" + id),
                  (Json{{"Name", "Grace Hopper"}, {"PicUrl", ""}, {"Level", 0}, {"Rank", 0}, {"Score", 0}}));
    }
};

TEST_F(FacebookSignInTest, TheMenuComesAtOnceAndThePlayerWhenTheExchangeSucceeds) { expectFirstFacebookPlayer(); }

TEST_F(FacebookSignInTest, AGooglePlayerOfTheDeviceIsSomeoneNewToFacebook) {
    // Google's id is stored under its own key, so it must neither stop the first Facebook records
    // nor be overwritten by them.
    prefs().setString("USERID", "104000000000000000042");
    prefs().setString("GoogleLogin", "true");
    expectFirstFacebookPlayer();
    EXPECT_EQ(prefs().getString("USERID"), "104000000000000000042");
}

TEST_F(FacebookSignInTest, ALaterSignInOfAnotherAccountCreatesItsRecords) {
    facebookSignIn(AccountChoice::account("Grace Hopper", "grace@example.org"));
    const std::string first = prefs().getString("FbUSERID");
    ASSERT_FALSE(first.empty());
    frames(20);
    // Clears the player in memory but not the preferences: FbUSERID still names Grace when Alan
    // signs in, which is the situation under test.
    Globals::reset();
    tree.setJsonAt("Player", "null");

    facebookSignIn(AccountChoice::account("Alan Turing", "alan@example.org"), 30);
    const std::string id = serviceId("Alan Turing", "alan@example.org");
    EXPECT_EQ(Globals::id, id);
    EXPECT_EQ(Globals::logedInUsername, "Alan Turing");
    EXPECT_TRUE(Globals::isLogedIn);
    EXPECT_EQ(prefs().getString("FbUSERID"), id);
    EXPECT_EQ(at("Player/" + id + "/LimitedMovesMode/Name"), "Alan Turing");
}

TEST_F(FacebookSignInTest, ACancelledOrFailedLoginLeavesThePanelUp) {
    // Both choices end in the same log line, and the second runs on the panel that the first left
    // up.
    for (const AccountChoice& choice : {AccountChoice::cancelled(), AccountChoice::failed("no connection")}) {
        log.takeNew();
        facebookSignIn(choice);
        EXPECT_TRUE(log.contains("User cancelled login"));
        EXPECT_TRUE(signInShown());
        EXPECT_FALSE(menuShown());
        EXPECT_FALSE(Globals::isLogedIn);
        EXPECT_FALSE(prefs().hasKey("FbUSERID"));
    }
}

TEST_F(FacebookSignInTest, AFailedExchangeLeavesThePlayerInTheMenuWithNoIdentity) {
    platform::Settings otherKey = signInSettings();
    // The device signs with the fixture's key of 64 fives, so a service holding 64 sixes refuses
    // the token.
    otherKey.signInTokenKey = std::string(64, '6');
    platform::LocalAuthService strangerService(otherKey, folder / "stranger", log);
    // The fixture's probe covers only its own services; without this one, frames would not wait
    // for the stranger's answer.
    engine.addIdleProbe([&] { return strangerService.idle(); });
    recordingAuth.target = &strangerService;

    facebookSignIn(AccountChoice::account("Grace Hopper", "grace@example.org"));
    // The menu opened at the login, and the refusal does not take it back.
    EXPECT_TRUE(menuShown());
    EXPECT_FALSE(Globals::isLogedIn);
    EXPECT_EQ(Globals::id, "");
    EXPECT_FALSE(prefs().hasKey("FbUSERID"));
    EXPECT_TRUE(log.contains("[error] The credential sign-in failed"));
    // The stranger is a local while recordingAuth is a fixture member, so the pointer must not
    // outlive this body.
    recordingAuth.target = &auth;
}

TEST_F(FacebookSignInTest, TheGameStopsWhileTheLoginCoversItAndGoesOnAfter) {
    ASSERT_TRUE(frameUntil([&] { return facebook.isInitialized(); }));
    EXPECT_EQ(engine.time().timeScale, 1.0f);
    facebookHandler().FacebookLogin();  // the chooser waits for the player
    frames(3);
    EXPECT_EQ(engine.time().timeScale, 0.0f);
    const double before = engine.time().time;
    frames(3);
    EXPECT_EQ(engine.time().time, before);  // no game time passes meanwhile

    // Answers the login that is already waiting; even a cancelled one must set the clock going
    // again.
    chooser.answer(AuthProvider::Facebook, AccountChoice::cancelled());
    frames(3);
    EXPECT_EQ(engine.time().timeScale, 1.0f);
}

}  // namespace
}  // namespace accountstest
