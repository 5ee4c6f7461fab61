// The authentication service of this machine: whom it signs in, what it refuses, what it
// remembers, and that it never writes a token to the log.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/Settings.h"
#include "platform/auth/LocalAuthService.h"
#include "platform/auth/SignInToken.h"
#include "support/TempFolder.h"
#include "tests/platform/auth/AwaitAnswer.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using platform_test::awaitAnswer;

// Gives each test a fresh folder, log, settings and a clock that moves only when the test changes
// `now`. Tokens are signed with the same key and client ids that the service is given, so a plain
// token() is accepted until its hour is over.
class LocalAuthServiceTest : public ::testing::Test {
protected:
    LocalAuthServiceTest() {
        // The audience strings in token() must match the two client ids set here, or valid-looking
        // tokens would be refused.
        settings.signInTokenKey = std::string(64, 'a');
        settings.googleWebClientId = "web-client";
        settings.facebookAppId = "fb-app";
    }

    std::unique_ptr<LocalAuthService> makeService() {
        // The clock is a callback that reads `now` on each call, so advancing `now` also affects a
        // service that already exists. It captures the fixture, which outlives the services
        // because they are locals of the test body.
        return std::make_unique<LocalAuthService>(settings, folder, log, [this] { return now; });
    }

    // Builds a signed token valid for one hour from `now`. The kind selects a matching issuer and
    // audience; an empty `key` means the fixture's own key, read from the settings at the time of
    // the call.
    std::string token(std::string_view kind, const std::string& subject, const std::string& name = "Ada Lovelace",
                      const std::string& key = "") {
        const bool google = kind == kGoogleIdToken;
        SignInClaims claims;
        claims.kind = kind;
        claims.issuer = google ? kGoogleIssuer : kFacebookIssuer;
        claims.audience = google ? "web-client" : "fb-app";
        claims.subject = subject;
        claims.name = name;
        claims.email = "ada@example.org";
        claims.picture = "https://pictures.example.org/ada.png";
        claims.issuedAt = seconds();
        claims.expiresAt = seconds() + 3600;
        return SignInToken::sign(claims, key.empty() ? settings.signInTokenKey : key);
    }
    // Whole seconds since the clock's epoch, the unit of the token's times: 1800000000 before a
    // test moves `now`.
    std::int64_t seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }

    // Turns the callback into a plain return value by waiting for it. Capturing by reference works
    // because awaitAnswer runs the lambda before it returns. If no answer comes in time, the test
    // fails and the result is a default AuthResult.
    platform_test::Answer<AuthResult> signIn(LocalAuthService& service, AuthCredential credential) {
        return awaitAnswer<AuthResult>(
            [&](auto done) { service.signInWithCredential(std::move(credential), std::move(done)); });
    }

    testsupport::TempFolder folder{"auth"};
    Settings settings;
    engine::Log log;
    Clock::time_point now = Clock::time_point(1'800'000'000s);
};

TEST_F(LocalAuthServiceTest, SignsInAnAccountUnderAnIdOfItsOwnThatStaysTheSame) {
    auto service = makeService();
    const auto first = signIn(*service, googleCredential(token(kGoogleIdToken, "1111"), "server-code"));
    ASSERT_TRUE(first.result.succeeded()) << first.result.error;
    EXPECT_TRUE(first.onAnotherThread);  // as a hosted service answers
    const AuthUser& user = first.result.user;
    EXPECT_EQ(user.displayName, "Ada Lovelace");
    EXPECT_EQ(user.email, "ada@example.org");
    EXPECT_EQ(user.photoUrl, "https://pictures.example.org/ada.png");
    // The id is 28 lowercase hexadecimal digits, so it differs from the account's own "1111".
    EXPECT_EQ(user.userId.size(), 28u);
    EXPECT_EQ(user.userId.find_first_not_of("0123456789abcdef"), std::string::npos);  // a valid tree key
    EXPECT_EQ(service->currentUser(), user);

    // A later token of the same account, a renamed one, or another installation: the same id.
    now += 1h;
    // The second service shares the key but not the folder, so an equal id cannot have come from
    // stored data; it must follow from the token's account. The token is made after the clock
    // moved, which keeps it within its hour.
    const testsupport::TempFolder otherInstallation("other");
    auto elsewhere = std::make_unique<LocalAuthService>(settings, otherInstallation, log, [this] { return now; });
    const auto again = signIn(*elsewhere, googleCredential(token(kGoogleIdToken, "1111", "Ada King"), ""));
    EXPECT_EQ(again.result.user.userId, user.userId);
    // The name is taken from the newest token, while the id does not depend on it.
    EXPECT_EQ(again.result.user.displayName, "Ada King");

    // The same account id of the other kind, or another account, is another user.
    const auto facebook = signIn(*service, facebookCredential(token(kFacebookAccessToken, "1111")));
    ASSERT_TRUE(facebook.result.succeeded()) << facebook.result.error;
    // Both tokens carry the subject "1111", so the provider must also go into the id; otherwise
    // two unrelated accounts would share one user.
    EXPECT_NE(facebook.result.user.userId, user.userId);
    EXPECT_EQ(facebook.result.user.provider, AuthProvider::Facebook);
    EXPECT_NE(signIn(*service, googleCredential(token(kGoogleIdToken, "2222"), "")).result.user.userId, user.userId);
}

TEST_F(LocalAuthServiceTest, RefusesCredentialsItCannotTrustWithALogLineAndNoToken) {
    auto service = makeService();
    const std::string google = token(kGoogleIdToken, "1111");
    const std::string facebook = token(kFacebookAccessToken, "1111");
    // The claims are acceptable and only the key is wrong: 64 times 'f' where the service has 64
    // times 'a'.
    const std::string forged = token(kGoogleIdToken, "1111", "Ada", std::string(64, 'f'));
    std::string tampered = google;
    char& letter = tampered[tampered.find('.') + 5];  // one letter of the claims
    // Picks a letter that is sure to differ: an 'A' becomes 'B' and anything else becomes 'A'. The
    // signature stays that of the old claims, so it no longer fits.
    letter = letter == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        AuthCredential credential;
    };
    // The two swapped cases use properly signed tokens, so the refusal must come from comparing
    // the token with the provider it is offered for. The server code alone does not replace a
    // missing id token.
    const Case cases[] = {
        {"forged", googleCredential(forged, "")},
        {"tampered", googleCredential(tampered, "")},
        {"a Facebook token as Google", googleCredential(facebook, "")},
        {"a Google token as Facebook", facebookCredential(google)},
        {"no id token", googleCredential("", "server-code")},
        {"garbage", facebookCredential("not-a-token")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Discards the lines logged so far, so that the next takeNew returns just what this case
        // wrote; the test then demands exactly one line.
        log.takeNew();
        const auto answer = signIn(*service, c.credential);
        EXPECT_TRUE(answer.result.failed());
        EXPECT_FALSE(answer.result.error.empty());
        const auto lines = log.takeNew();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
    }
    // Nobody was signed in before the loop, and none of the refusals may have changed that.
    EXPECT_FALSE(service->currentUser());

    // Two hours exceed the one-hour lifetime. The same Google token is intact and offered to the
    // right provider, so expiry is the one thing left to refuse it for, and the error must say so.
    now += 2h;  // the good tokens have expired by now
    const auto expired = signIn(*service, googleCredential(google, ""));
    EXPECT_TRUE(expired.result.failed());
    EXPECT_NE(expired.result.error.find("expired"), std::string::npos);

    // No line of the log, and no error, holds a token or the key, or a piece of one.
    for (const std::string& line : log.lines()) {
        // Searching for the last 16 characters finds a whole secret as well as a line that shows
        // just its end.
        for (const std::string& secret : {google, facebook, forged, tampered, settings.signInTokenKey}) {
            EXPECT_EQ(line.find(secret.substr(secret.size() - 16)), std::string::npos) << line;
        }
    }
}

TEST_F(LocalAuthServiceTest, RemembersTheCurrentUserAcrossRunsUntilSignOut) {
    std::string id;
    {
        // The inner block destroys this service before the next is made, so the second can learn
        // of the user only from what was saved in the shared folder.
        auto service = makeService();
        id = signIn(*service, facebookCredential(token(kFacebookAccessToken, "77"))).result.user.userId;
    }
    {
        auto service = makeService();
        ASSERT_TRUE(service->currentUser());
        // Id and provider come back with no new sign-in and no token.
        EXPECT_EQ(service->currentUser()->userId, id);
        EXPECT_EQ(service->currentUser()->provider, AuthProvider::Facebook);
        service->signOut();
        EXPECT_FALSE(service->currentUser());
    }
    // A third service checks that signing out was saved too, and did not just clear the memory of
    // the second.
    EXPECT_FALSE(makeService()->currentUser());

    // A damaged file is logged and the service starts with nobody signed in.
    std::ofstream(folder / "auth-users.json") << "{ not json";
    // Damage to the file must not stop construction; it counts as no stored user and leaves a log
    // line.
    EXPECT_FALSE(makeService()->currentUser());
    EXPECT_TRUE(log.contains("damaged"));
}

TEST_F(LocalAuthServiceTest, WithoutASignInKeyEverySignInIsRefused) {
    // Made before the key is cleared, because token() signs with whatever key the settings hold.
    // The token is therefore well signed, and the refusal is due to the service having no key to
    // check it with.
    const std::string good = token(kGoogleIdToken, "1111");
    settings.signInTokenKey.clear();
    auto service = makeService();
    EXPECT_TRUE(signIn(*service, googleCredential(good, "")).result.failed());
}

}  // namespace
}  // namespace platform
