// Google sign-in on this machine: what an answer of the chooser turns into, as configured,
// and that the authentication service accepts the id token it hands out.

#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/signin/LocalGoogleSignIn.h"
#include "tests/platform/signin/SignInTestSupport.h"

namespace platform {
namespace {

using platform_test::awaitAnswer;

// After the client id, the first four flags ask for the id token, the auth code, the e-mail and
// the profile, in that order; the cases further down switch them off one at a time.
GoogleSignInConfiguration fullConfiguration() { return {"web-client", true, true, true, true, false}; }

// Each test gets a sign-in that is not yet configured and must call configure() before a sign-in
// can succeed.
class LocalGoogleSignInTest : public platform_test::SignInTest {
protected:
    std::unique_ptr<LocalGoogleSignIn> makeSignIn() {
        return std::make_unique<LocalGoogleSignIn>(settings, accounts, chooser, log, clock());
    }
    // Takes the interface, so the same helper serves the fixture's sign-in and those a test builds
    // for itself. It waits for the callback, so an answer must already be queued unless the
    // sign-in fails without asking.
    platform_test::Answer<GoogleSignInResult> signIn(GoogleSignIn& signIn) {
        return awaitAnswer<GoogleSignInResult>([&](auto done) { signIn.signIn(std::move(done)); });
    }
    // Uses the fixture's sign-in only; tests with their own instance queue the answer and call
    // signIn() themselves.
    platform_test::Answer<GoogleSignInResult> signInAs(const std::string& name, const std::string& email) {
        chooser.answer(AuthProvider::Google, AccountChoice::account(name, email));
        return signIn(*google);
    }

    // Built after the base class members it uses and destroyed before them, so the accounts,
    // chooser and log outlive it.
    std::unique_ptr<LocalGoogleSignIn> google = makeSignIn();
};

TEST_F(LocalGoogleSignInTest, AChosenAccountComesBackWithAnIdTokenTheServiceAccepts) {
    google->configure(fullConfiguration());
    const auto answer = signInAs("Ada Lovelace", "ada@example.org");
    ASSERT_TRUE(answer.result.succeeded());
    EXPECT_TRUE(answer.onAnotherThread);
    const GoogleSignInUser& user = answer.result.user;
    // The id is a string of 21 decimal digits, too long for a 64-bit integer, so it has to be
    // handled as text.
    EXPECT_EQ(user.userId.size(), 21u);
    EXPECT_EQ(user.userId.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(user.email, "ada@example.org");
    EXPECT_EQ(user.displayName, "Ada Lovelace");
    EXPECT_EQ(user.givenName, "Ada");
    EXPECT_EQ(user.imageUrl, "");  // the accounts of this machine have no pictures
    EXPECT_FALSE(user.authCode.empty());

    // Passes the tokens on as the game would. The service must accept them and arrive at the user
    // id derived from the provider and the Google id.
    const auto exchanged = awaitAnswer<AuthResult>(
        [&](auto done) { auth.signInWithCredential(googleCredential(user.idToken, user.authCode), std::move(done)); });
    ASSERT_TRUE(exchanged.result.succeeded()) << exchanged.result.error;
    EXPECT_EQ(exchanged.result.user.userId, LocalAuthService::userIdFor(AuthProvider::Google, user.userId));
    EXPECT_EQ(exchanged.result.user.displayName, "Ada Lovelace");

    // The account is kept: the next run knows it by its address, another address is another.
    google.reset();
    // A second account list on the same folder plays the next run; it can know the first account
    // only from disk.
    LocalAccounts reread(folder, log);
    LocalGoogleSignIn nextRun(settings, reread, chooser, log, clock());
    nextRun.configure(fullConfiguration());
    // The name is now "Ada" instead of "Ada Lovelace" while the address is the same, and the id
    // must not change: the address identifies the account, not the name.
    chooser.answer(AuthProvider::Google, AccountChoice::account("Ada", "ada@example.org"));
    EXPECT_EQ(signIn(nextRun).result.user.userId, user.userId);
    chooser.answer(AuthProvider::Google, AccountChoice::account("Bob", "bob@example.org"));
    EXPECT_NE(signIn(nextRun).result.user.userId, user.userId);
}

TEST_F(LocalGoogleSignInTest, HandsOutOnlyWhatTheConfigurationAsksFor) {
    struct Case {
        const char* what;
        GoogleSignInConfiguration configuration;
        bool idToken, authCode, email, profile;
    };
    // After the first, each row switches off one flag and expects just that one item to be
    // missing, so a flag wired to the wrong field would show up in two places.
    const Case cases[] = {
        {"everything", fullConfiguration(), true, true, true, true},
        {"no id token", {"web-client", false, true, true, true, false}, false, true, true, true},
        {"no auth code", {"web-client", true, false, true, true, false}, true, false, true, true},
        {"no e-mail", {"web-client", true, true, false, true, false}, true, true, false, true},
        {"no profile", {"web-client", true, true, true, false, false}, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sign-in for each row, because a configuration that has been used can no longer be
        // changed.
        auto signInHere = makeSignIn();
        signInHere->configure(c.configuration);
        chooser.answer(AuthProvider::Google, AccountChoice::account("Ada Lovelace", "ada@example.org"));
        const GoogleSignInUser user = signIn(*signInHere).result.user;
        // The user id is not tied to a flag and must be there in every row.
        EXPECT_FALSE(user.userId.empty());
        EXPECT_EQ(!user.idToken.empty(), c.idToken);
        EXPECT_EQ(!user.authCode.empty(), c.authCode);
        EXPECT_EQ(!user.email.empty(), c.email);
        EXPECT_EQ(!user.displayName.empty() && !user.givenName.empty(), c.profile);
    }
}

TEST_F(LocalGoogleSignInTest, ScriptedAnswersGoToTheNextSignInOfTheirKindWhenEverTheyCome) {
    google->configure(fullConfiguration());

    // Asked first, answered later: the sign-in waits as it would for a player.
    std::promise<GoogleSignInResult> later;
    // Returns without waiting, since no answer is queued. The callback writes to the promise,
    // which therefore has to live until the answer has been delivered.
    google->signIn([&](GoogleSignInResult result) { later.set_value(std::move(result)); });
    EXPECT_EQ(chooser.waiting(AuthProvider::Google), 1u);
    // The return value tells whether a waiting sign-in took the answer. False means it was stored
    // for a later Facebook sign-in, and the Google one goes on waiting.
    EXPECT_FALSE(chooser.answer(AuthProvider::Facebook, AccountChoice::cancelled()));  // not its kind: kept
    EXPECT_TRUE(chooser.answer(AuthProvider::Google, AccountChoice::cancelled()));
    auto cancelled = later.get_future();
    // The answer may arrive on another thread; the time limit makes a lost callback fail the test
    // instead of hanging it.
    ASSERT_EQ(cancelled.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(cancelled.get().cancelled());

    // Answered first: kept, in order, for the sign-ins to come.
    chooser.answer(AuthProvider::Google, AccountChoice::failed("the player's phone said no"));
    chooser.answer(AuthProvider::Google, AccountChoice::account("Ada", "ada@example.org"));
    // The first queued answer goes to the first sign-in: the failure is used up here, and the
    // account is left for the sign-in after it.
    const GoogleSignInResult failed = signIn(*google).result;
    ASSERT_TRUE(failed.failed());
    ASSERT_EQ(failed.errors.size(), 1u);
    EXPECT_EQ(failed.errors[0].statusCode, GoogleSignInError::signInFailed);
    EXPECT_EQ(failed.errors[0].message, "the player's phone said no");
    EXPECT_TRUE(signIn(*google).result.succeeded());
    EXPECT_EQ(chooser.waiting(AuthProvider::Google), 0u);
}

TEST_F(LocalGoogleSignInTest, ConfigurationMustComeFirstAndCannotChangeOnceUsed) {
    // No answer is queued, so this can only end because the sign-in refuses before it asks the
    // chooser.
    const GoogleSignInResult unconfigured = signIn(*google).result;
    ASSERT_TRUE(unconfigured.failed());
    EXPECT_EQ(unconfigured.errors.at(0).statusCode, GoogleSignInError::developerError);

    google->configure(fullConfiguration());
    GoogleSignInConfiguration other = fullConfiguration();
    other.webClientId = "another-client";
    google->configure(other);  // not used yet: may still change
    EXPECT_EQ(google->configuration()->webClientId, "another-client");
    google->configure(fullConfiguration());
    // This sign-in is the first use, and from here on the configuration is settled.
    signInAs("Ada", "ada@example.org");
    google->configure(fullConfiguration());  // the same again is fine
    // A different configuration is now ignored and logged, not thrown, so the previous one stays
    // in force.
    google->configure(other);
    EXPECT_EQ(google->configuration(), fullConfiguration());
    EXPECT_TRUE(log.contains("cannot change"));
}

TEST_F(LocalGoogleSignInTest, WithoutASignInKeyTheSignInFails) {
    // Cleared before the sign-in is built, because makeSignIn() hands over the settings.
    settings.signInTokenKey.clear();
    auto keyless = makeSignIn();
    keyless->configure(fullConfiguration());
    // With a full configuration and an account ready, the missing key is the only thing left to
    // make the sign-in fail. It reports developerError, as a missing configuration does, and not
    // the signInFailed of a chooser's failure.
    chooser.answer(AuthProvider::Google, AccountChoice::account("Ada", "ada@example.org"));
    const GoogleSignInResult result = signIn(*keyless).result;
    ASSERT_TRUE(result.failed());
    EXPECT_EQ(result.errors.at(0).statusCode, GoogleSignInError::developerError);
}

}  // namespace
}  // namespace platform
