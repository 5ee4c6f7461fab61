// Facebook login on this machine: set-up, the game hidden while the login is up, the access
// token the authentication service accepts, expiry, and the graph's answers.

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/signin/LocalFacebookLogin.h"
#include "tests/platform/signin/SignInTestSupport.h"

namespace platform {
namespace {

using platform_test::awaitAnswer;

// Each test starts with a login that is built but not initialised, so it has to call initialise()
// before logging in. Account answers are queued in the scripted chooser before the login asks for
// them.
class LocalFacebookLoginTest : public platform_test::SignInTest {
protected:
    std::unique_ptr<LocalFacebookLogin> makeLogin() {
        return std::make_unique<LocalFacebookLogin>(settings, accounts, chooser, log, clock());
    }
    // The init callback carries no value, so true only signals that it came, not that it
    // succeeded; isInitialized() tells that. The callback also comes when the app id is missing.
    void initialise(FacebookLogin& login) {
        awaitAnswer<bool>([&](auto done) {
            login.init([done] { done(true); },
                       [this](bool shown) {
                           // The callback may run on another thread than the test, so the list is
                           // filled under the lock.
                           std::lock_guard lock(mutex);
                           shows.push_back(shown);
                       });
        });
    }
    platform_test::Answer<FacebookLoginResult> logIn(std::vector<std::string> permissions = {"public_profile",
                                                                                             "email"}) {
        return awaitAnswer<FacebookLoginResult>(
            [&](auto done) { facebook->logInWithReadPermissions(std::move(permissions), std::move(done)); });
    }
    platform_test::Answer<FacebookLoginResult> logInAs(const std::string& name, const std::string& email,
                                                       std::vector<std::string> permissions = {"public_profile",
                                                                                               "email"}) {
        // The answer is queued before the login starts, so the chooser has it ready and the login
        // does not wait for a later one.
        chooser.answer(AuthProvider::Facebook, AccountChoice::account(name, email));
        return logIn(std::move(permissions));
    }
    // Drops the thread information and keeps only the graph's answer. A failed request has a
    // non-empty error and an empty rawResult.
    FacebookGraphResult graph(const std::string& path, HttpMethod method = HttpMethod::Get) {
        return awaitAnswer<FacebookGraphResult>(
                   [&](auto done) { facebook->graphRequest(path, method, std::move(done)); })
            .result;
    }

    std::mutex mutex;
    std::vector<bool> shows;
    // Declared last so that it is destroyed first: its show callback uses the mutex and the list
    // above, and it was built from the accounts and chooser of the base class.
    std::unique_ptr<LocalFacebookLogin> facebook = makeLogin();
};

TEST_F(LocalFacebookLoginTest, InitialisesOnlyWithAnAppId) {
    EXPECT_FALSE(facebook->isInitialized());
    initialise(*facebook);
    EXPECT_TRUE(facebook->isInitialized());

    // The app id has to be cleared before the second login is built, since makeLogin() hands over
    // the settings.
    settings.facebookAppId.clear();
    auto noApp = makeLogin();
    initialise(*noApp);
    EXPECT_FALSE(noApp->isInitialized());
    EXPECT_TRUE(log.contains("no app id"));
    // Not initialised: a login fails at once, and the game is never hidden.
    const auto refused = awaitAnswer<FacebookLoginResult>(
        [&](auto done) { noApp->logInWithReadPermissions({"public_profile"}, std::move(done)); });
    EXPECT_FALSE(refused.result.error.empty());
    // Both logins report to the same list, and neither got as far as opening a login, so it must
    // still be empty.
    EXPECT_TRUE(shows.empty());
}

TEST_F(LocalFacebookLoginTest, ALoginHidesTheGameAndEndsWithATokenTheServiceAccepts) {
    initialise(*facebook);
    EXPECT_FALSE(facebook->isLoggedIn());
    const auto answer = logInAs("Grace Hopper", "grace@example.org");
    EXPECT_TRUE(answer.onAnotherThread);
    ASSERT_TRUE(answer.result.accessToken);
    EXPECT_EQ(shows, (std::vector<bool>{false, true}));  // hidden while the login was up
    EXPECT_TRUE(facebook->isLoggedIn());
    // A copy, so the token can still be exchanged and compared whatever the login does with its
    // own.
    const FacebookAccessToken token = *facebook->currentAccessToken();
    EXPECT_EQ(token.tokenString, answer.result.accessToken->tokenString);
    EXPECT_EQ(token.permissions, (std::vector<std::string>{"public_profile", "email"}));
    EXPECT_EQ(token.userId.size(), 16u);

    // The exchange has to come before the clock moves, while the token is still valid. The service
    // must recover name, e-mail and user id from nothing but the token string.
    const auto exchanged = awaitAnswer<AuthResult>(
        [&](auto done) { auth.signInWithCredential(facebookCredential(token.tokenString), std::move(done)); });
    ASSERT_TRUE(exchanged.result.succeeded()) << exchanged.result.error;
    // The service's user id is derived from the provider and the provider's own id, so the same
    // Facebook account leads to the same user.
    EXPECT_EQ(exchanged.result.user.userId, LocalAuthService::userIdFor(AuthProvider::Facebook, token.userId));
    EXPECT_EQ(exchanged.result.user.displayName, "Grace Hopper");
    EXPECT_EQ(exchanged.result.user.email, "grace@example.org");

    // The token runs out with its lifetime.
    now += std::chrono::seconds(settings.signInTokenLifetimeSeconds);
    EXPECT_FALSE(facebook->isLoggedIn());
}

TEST_F(LocalFacebookLoginTest, ACancelledOrFailedLoginLeavesThePlayerLoggedOut) {
    initialise(*facebook);
    chooser.answer(AuthProvider::Facebook, AccountChoice::cancelled());
    const auto cancelled = logIn();
    EXPECT_TRUE(cancelled.result.cancelled);
    // The chooser's message must reach the game unchanged as the error, whereas a cancelled login
    // is marked by its own flag.
    chooser.answer(AuthProvider::Facebook, AccountChoice::failed("no connection"));
    const auto failed = logIn();
    EXPECT_EQ(failed.result.error, "no connection");
    EXPECT_FALSE(failed.result.accessToken);
    EXPECT_FALSE(facebook->isLoggedIn());
    EXPECT_FALSE(facebook->currentAccessToken());
    // Two logins give two pairs of hide and show. A missing true would leave the game hidden after
    // a login that went wrong.
    EXPECT_EQ(shows, (std::vector<bool>{false, true, false, true}));  // the game comes back every time
}

TEST_F(LocalFacebookLoginTest, TheGraphAnswersMeWithTheFieldsAskedForAndWhatThePermissionsAllow) {
    initialise(*facebook);
    EXPECT_FALSE(graph("/me?fields=id,name,email").error.empty());  // nobody logged in
    const std::string id = logInAs("Grace Hopper", "grace@example.org").result.accessToken->userId;

    using Json = nlohmann::ordered_json;
    // Ordered JSON compares the order of keys as well, so the fields must come back as id, name,
    // email, just as they were asked for.
    EXPECT_EQ(Json::parse(graph("/me?fields=id,name,email").rawResult),
              (Json{{"id", id}, {"name", "Grace Hopper"}, {"email", "grace@example.org"}}));
    // Without a field list the answer is id and name only, even though this login was granted the
    // e-mail permission.
    EXPECT_EQ(Json::parse(graph("/me").rawResult), (Json{{"id", id}, {"name", "Grace Hopper"}}));
    struct Failure {
        const char* path;
        HttpMethod method;
    };
    // Four ways to be refused: a method other than GET, a path other than /me, an unknown field
    // next to a known one, and an unknown query parameter. One unknown field fails the whole
    // request and gives no partial answer.
    for (const Failure& f :
         {Failure{"/me", HttpMethod::Post}, Failure{"/me/friends", HttpMethod::Get},
          Failure{"/me?fields=id,birthday", HttpMethod::Get}, Failure{"/me?limit=3", HttpMethod::Get}}) {
        SCOPED_TRACE(f.path);
        const FacebookGraphResult result = graph(f.path, f.method);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.rawResult.empty());
    }

    // Without the e-mail permission the address is neither in the token nor in the graph.
    logInAs("Grace Hopper", "grace@example.org", {"public_profile"});
    // The e-mail is a known field that was not permitted, so it is left out and the request still
    // succeeds, unlike the unknown birthday field above.
    EXPECT_EQ(Json::parse(graph("/me?fields=id,email").rawResult), (Json{{"id", id}}));
}

TEST_F(LocalFacebookLoginTest, AnAccountsFileThatCannotBeReadIsSetAsideAndANewOneStarts) {
    initialise(*facebook);
    const std::string first = logInAs("Grace", "grace@example.org").result.accessToken->userId;
    { std::ofstream(folder / "accounts.json") << "[ truncated"; }
    // Loading is what detects the broken file: it is renamed, not deleted, and the list starts
    // empty.
    LocalAccounts reread(folder, log);
    EXPECT_TRUE(std::filesystem::exists(folder / "accounts.json.damaged"));
    EXPECT_TRUE(reread.all(AuthProvider::Facebook).empty());
    const LocalAccount again = reread.findOrCreate(AuthProvider::Facebook, "Grace", "grace@example.org");
    EXPECT_NE(again.id, first);  // a new account: the old one is in the damaged file
    // A third instance reads the folder again, which proves that the new account was written to a
    // fresh accounts.json and is the only one there.
    EXPECT_EQ(LocalAccounts(folder, log).all(AuthProvider::Facebook), std::vector<LocalAccount>{again});
}

}  // namespace
}  // namespace platform
