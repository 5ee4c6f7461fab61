// Google sign-in from the sign-in panel, on real frames: the first player of a device, the
// players after, and every way the sign-in can end without a player.

#include <future>
#include <string>

#include "engine/AtomicFile.h"
#include "platform/ServicesScope.h"
#include "tests/game/accounts/SignInFixture.h"

namespace accountstest {
namespace {

// Presses the panel's real Google control and follows the answer through two hand-overs: from the
// device's thread to a frame, then from the service's thread to a later frame. Globals, the
// preferences, the records and the menu change only after the second. The player's id is the
// Google account's own, and the id stored in USERID decides whether a later sign-in creates
// records. One test uses FirebaseAuthHandler instead, which signs in with the service but sets no
// player.
class GoogleSignInTest : public SignInTest {
protected:
    void SetUp() override { start(); }
};

TEST_F(GoogleSignInTest, FirstSignInStoresThePlayerCreatesTheRecordsAndShowsTheMenu) {
    // An account with a picture; the address refuses connections, so the fetch fails fast
    // and the records are written all the same.
    const std::string picture = "http://127.0.0.1:9/ada.png";
    // The picture has to come from the file, because the fixture's account() passes only a kind, a
    // name and an email. The file is written before the LocalAccounts that is to use it is built.
    ASSERT_TRUE(engine::writeFileAtomically(folder / "accounts.json", Json{{"accounts",
                                                                            {{{"kind", "google"},
                                                                              {"id", "104000000000000000042"},
                                                                              {"name", "Ada Lovelace"},
                                                                              {"email", "ada@example.org"},
                                                                              {"pictureUrl", picture}}}}}
                                                                          .dump()));
    platform::LocalAccounts withPicture(folder, log);
    platform::LocalGoogleSignIn googleHere(settings, withPicture, chooser, log);
    // Copies the services in force and replaces one, so the authentication service is still
    // recordingAuth. The scope must stay alive until the sign-in is over.
    platform::Services withGoogleHere = platform::services();
    withGoogleHere.googleSignIn = &googleHere;
    const platform::ServicesScope googleHereScope(withGoogleHere);
    // The fixture's probe asks only its own google member, so this second device sign-in needs a
    // probe of its own for frames to wait for it.
    engine.addIdleProbe([&] { return googleHere.idle(); });

    chooser.answer(AuthProvider::Google, AccountChoice::account("Ada Lovelace", "ada@example.org"));
    googleHandler().REQ_GoogleToSignIn();
    // The device answers on its own thread; the answer waits for the next frame.
    waitUntilIdle(googleHere);
    EXPECT_FALSE(engine.mainThread().empty());
    // No credential has gone out: the exchange starts in the frame that handles the device's
    // answer, not on the device's thread.
    EXPECT_TRUE(recordingAuth.seen.empty());
    // So does the service's answer to the exchange the next frame starts.
    engine.runFrame();
    // RecordingAuth adds two strings for each credential, the id token and the access token, so 2
    // means exactly one exchange.
    ASSERT_EQ(recordingAuth.seen.size(), 2u);
    waitUntilIdle(auth);
    EXPECT_FALSE(engine.mainThread().empty());
    EXPECT_FALSE(Globals::isLogedIn);
    EXPECT_FALSE(prefs().hasKey("USERID"));
    // Unlike the Facebook login, this one keeps the panel up until the service has agreed.
    EXPECT_TRUE(signInShown());
    ASSERT_TRUE(frameUntil([&] { return menuShown(); }));

    const std::string id = "104000000000000000042";  // the Google account's id, not the service's
    EXPECT_EQ(Globals::id, id);
    EXPECT_EQ(Globals::logedInUserid, "ada@example.org");
    EXPECT_EQ(Globals::logedInUsername, "Ada Lovelace");
    EXPECT_TRUE(Globals::isLogedIn);
    EXPECT_EQ(prefs().getString("USERID"), id);
    EXPECT_EQ(prefs().getString("GoogleLogin"), "true");
    EXPECT_FALSE(signInShown());

    // The records carry the given name, zeros and the picture address.
    ASSERT_TRUE(frameUntil([&] { return Globals::UserDataRef.size() == 3; }));
    // The records take "Ada" from "Ada Lovelace", while Globals keeps the full name.
    EXPECT_EQ(at("Player/" + id + "/NoTimeLimitMode/Name"), "Ada");
    EXPECT_EQ(at("Player/" + id + "/TimeLimitMode/Level"), 0);
    EXPECT_EQ(at("Player/" + id + "/LimitedMovesMode/Score"), 0);
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/" + id),
              (Json{{"Name", "Ada"}, {"PicUrl", picture}, {"Level", 0}, {"Rank", 0}, {"Score", 0}}));
}

TEST_F(GoogleSignInTest, ALaterSignInOfTheSameAccountCreatesNothingAndAnotherAccountGetsItsRecords) {
    googleSignIn(AccountChoice::account("Ada Lovelace", "ada@example.org"));
    const std::string first = prefs().getString("USERID");
    ASSERT_FALSE(first.empty());
    frames(20);

    struct Case {
        const char* what;
        std::string name, email;
        bool creates;
    };
    // The order matters: the first case needs Ada's id still in USERID, and the second replaces it
    // with Bob's.
    const Case cases[] = {
        {"the same account", "Ada Lovelace", "ada@example.org", false},
        {"another account", "Bob Brown", "bob@example.org", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Globals::reset();
        // Emptying both trees means that whatever is found after the sign-in was written in this
        // round.
        tree.setJsonAt("Player", "null");
        tree.setJsonAt("LeaderBoard", "null");
        // Puts the panels back as they were before a sign-in. They are reached through Canvas
        // because engine.find does not return an inactive panel, which is what menuShown() and
        // signInShown() rely on.
        engine.find("Canvas")->findChild("MenuPanel")->setActive(false);
        engine.find("Canvas")->findChild("SignInPanel")->setActive(true);

        googleSignIn(AccountChoice::account(c.name, c.email), 30);
        const std::string id = account(AuthProvider::Google, c.name, c.email).id;
        EXPECT_EQ(Globals::id, id);
        EXPECT_EQ(Globals::logedInUserid, c.email);
        EXPECT_EQ(Globals::logedInUsername, c.name);
        EXPECT_TRUE(Globals::isLogedIn);
        EXPECT_TRUE(menuShown());
        EXPECT_EQ(prefs().getString("USERID"), id);
        if (c.creates) {
            // A second player of the device gets whole records and a named leaderboard entry.
            EXPECT_EQ(at("Player/" + id + "/NoTimeLimitMode/StarStatus"), "||||||||||");
            EXPECT_EQ(at("LeaderBoard/TimeLimitMode/" + id + "/Name"), "Bob");
        } else {
            // The sign-in succeeds, but USERID already held this id, so nothing at all is written,
            // even though the trees were emptied.
            EXPECT_EQ(at("Player"), nullptr);
            EXPECT_EQ(at("LeaderBoard"), nullptr);
        }
    }
}

TEST_F(GoogleSignInTest, ASignInThatEndsWithoutAPlayerLeavesThePanelAndTheStateAsTheyWere) {
    platform::Settings otherKey = signInSettings();
    // Differs from the fixture's key of 64 fives, so this service refuses tokens the device
    // signed.
    otherKey.signInTokenKey = std::string(64, '6');
    platform::LocalAuthService strangerService(otherKey, folder / "stranger", log);
    engine.addIdleProbe([&] { return strangerService.idle(); });

    struct Case {
        const char* what;
        AccountChoice choice;
        bool strangerChecksTheToken;
        const char* logLine;
    };
    const Case cases[] = {
        {"cancelled on the device", AccountChoice::cancelled(), false, "Sign-In Canceled by user!"},
        {"failed on the device", AccountChoice::failed("no connection"), false, "Got Error: 12500 no connection"},
        {"refused by the service", AccountChoice::account("Ada", "ada@example.org"), true, "credential sign-in failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round. Only the last case gets as far as the service; the other two end
        // on the device.
        recordingAuth.target = c.strangerChecksTheToken ? static_cast<platform::AuthService*>(&strangerService) : &auth;
        googleSignIn(c.choice);
        EXPECT_TRUE(log.contains(c.logLine));
        EXPECT_TRUE(signInShown());
        EXPECT_FALSE(menuShown());
        EXPECT_FALSE(Globals::isLogedIn);
        EXPECT_EQ(Globals::id, "");
        EXPECT_EQ(Globals::logedInUsername, "");
        EXPECT_FALSE(prefs().hasKey("USERID"));
        EXPECT_FALSE(prefs().hasKey("GoogleLogin"));
        EXPECT_EQ(at("Player"), nullptr);
    }
    // The sign-in at the end needs the service that accepts the device's tokens, and the stranger
    // is destroyed with this body.
    recordingAuth.target = &auth;

    // A failure that names no error still says what happened.
    platform::GoogleSignInResult bare;
    // The leading blank belongs to the message: the handler joins it straight onto its own text,
    // as the expected line shows.
    bare.errorMessage = " the device sign-in is gone";
    // Calls the handler directly, since the scripted failures above come with an error.
    googleHandler().OnAuthenticationFinished(bare);
    EXPECT_TRUE(log.contains("Got Unexpected Exception?!? the device sign-in is gone"));

    // After all that, the player may simply press again.
    googleSignIn(AccountChoice::account("Ada", "ada@example.org"));
    EXPECT_TRUE(menuShown());
    EXPECT_TRUE(Globals::isLogedIn);
}

TEST_F(GoogleSignInTest, TheTokenSignInNeedsBothTokensAndSetsNoPlayer) {
    auto& tokenSignIn = *engine.findComponent<FirebaseAuthHandler>();
    // Makes sure that the handler's credentials pass through the recorder; otherwise an empty
    // `seen` would prove nothing.
    ASSERT_EQ(tokenSignIn.auth, &recordingAuth);
    // Real tokens from a sign-in on the device.
    chooser.answer(AuthProvider::Google, AccountChoice::account("Ada", "ada@example.org"));
    // No one has pressed the panel's control in this test, so the configuration it would install
    // is set here by hand.
    google.configure(googleHandler().configuration);
    platform::GoogleSignInUser user;
    // The callback runs on the device's thread, and the promise carries its result over here. The
    // chooser already has its answer, so get() can block without any frames being run.
    std::promise<platform::GoogleSignInUser> answered;
    google.signIn([&](platform::GoogleSignInResult result) { answered.set_value(result.user); });
    user = answered.get_future().get();
    // These tokens were obtained outside the handlers, so they are handed to TearDown's log scan
    // explicitly.
    tokens = {user.idToken, user.authCode};

    struct Case {
        const char* what;
        std::string idToken, accessToken;
    };
    for (const Case& c :
         {Case{"no id token", "", user.authCode}, Case{"no access token", user.idToken, ""}, Case{"neither", "", ""}}) {
        SCOPED_TRACE(c.what);
        log.takeNew();
        tokenSignIn.googleIdToken = c.idToken;
        tokenSignIn.googleAccessToken = c.accessToken;
        tokenSignIn.REQ_FirebaseToSignIn();
        frames(3);
        // Compares the whole new log: one warning, the same whichever token is missing, and
        // nothing else.
        EXPECT_EQ(log.takeNew(), std::vector<std::string>{"[warning] googleIdToken or googleAccessToken is EMPTY!"});
        EXPECT_TRUE(recordingAuth.seen.empty());
    }

    // No one is signed in with the service yet, so there are no details to take.
    tokenSignIn.SetUserDetails();
    EXPECT_TRUE(log.contains("No User Exists!"));
    tokenSignIn.googleIdToken = user.idToken;
    // The authorization code from the device serves as the access token.
    tokenSignIn.googleAccessToken = user.authCode;
    tokenSignIn.REQ_FirebaseToSignIn();
    frames(3);
    // Must be an ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(auth.currentUser());
    EXPECT_EQ(auth.currentUser()->displayName, "Ada");
    EXPECT_FALSE(Globals::isLogedIn);
    EXPECT_FALSE(prefs().hasKey("USERID"));
    EXPECT_TRUE(signInShown());

    // Signing out leaves the player and the preferences alone.
    Globals::isLogedIn = true;
    tokenSignIn.REQ_SignOut();
    EXPECT_FALSE(auth.currentUser());
    EXPECT_TRUE(Globals::isLogedIn);
}

}  // namespace
}  // namespace accountstest
