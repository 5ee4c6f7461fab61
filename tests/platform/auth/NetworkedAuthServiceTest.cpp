// The game's sign-in at a real server (a lumapip-server child on a database of its own):
// the server's uid becomes the player's id and stays the same across devices, the tokens
// live only in their owner-only file and never in the log, the ID token is renewed before it
// expires, and every way the sign-in can fail comes back as a failure the game can show.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/Settings.h"
#include "platform/auth/NetworkedAuthService.h"
#include "platform/auth/SignInToken.h"
#include "support/TempFolder.h"
#include "tests/platform/auth/AwaitAnswer.h"

#ifdef LUMAPIP_SERVER_EXECUTABLE
#include "support/server/PostgresCluster.h"
#include "support/server/ServerProcess.h"
#endif

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using platform_test::awaitAnswer;

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class NetworkedAuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef LUMAPIP_SERVER_EXECUTABLE
        server = std::make_unique<testsupport::ServerProcess>(
            LUMAPIP_SERVER_EXECUTABLE, testsupport::PostgresCluster::shared().freshDatabase(),
            std::vector<std::string>{"--dev-identity-provider", "--keys", (keys / "keys").string(),
                                     "--refresh-reuse-grace", "0"});
        ASSERT_TRUE(server->start()) << "the test's server did not start";
#else
        GTEST_SKIP() << "built without the server";
#endif
        settings.signInTokenKey = std::string(64, 'k');
        settings.googleWebClientId = "web-client";
        settings.facebookAppId = "fb-app";
    }

    std::unique_ptr<NetworkedAuthService> makeService(const std::filesystem::path& dataFolder, std::string base = "") {
        if (base.empty()) base = server->base();
        return std::make_unique<NetworkedAuthService>(settings, base + "/auth/v1", base + "/dev-idp", dataFolder, log,
                                                      [this] { return Clock::now() + skew; });
    }

    AuthCredential credential(AuthProvider provider, const std::string& email, const std::string& key = "") const {
        const bool google = provider == AuthProvider::Google;
        SignInClaims claims;
        claims.kind = google ? kGoogleIdToken : kFacebookAccessToken;
        claims.issuer = google ? kGoogleIssuer : kFacebookIssuer;
        claims.audience = google ? "web-client" : "fb-app";
        claims.subject = "account-" + email;
        claims.name = "Ada";
        claims.email = email;
        claims.picture = "http://127.0.0.1:1/ada.png";
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
        claims.issuedAt = now;
        claims.expiresAt = now + 600;
        const std::string token = SignInToken::sign(claims, key.empty() ? settings.signInTokenKey : key);
        return google ? googleCredential(token, "access") : facebookCredential(token);
    }

    AuthResult signIn(NetworkedAuthService& service, AuthCredential given) {
        auto answer = awaitAnswer<AuthResult>(
            [&](auto done) { service.signInWithCredential(std::move(given), std::move(done)); });
        EXPECT_TRUE(answer.arrived);
        return answer.result;
    }

    nlohmann::json sessionIn(const std::filesystem::path& dataFolder) const {
        return nlohmann::json::parse(contentOf(dataFolder / "auth-session.json"));
    }

    // No log line carries any of the session's tokens.
    void expectNoTokenInTheLog(const nlohmann::json& session) const {
        for (const std::string& line : log.lines()) {
            for (const char* key : {"idToken", "refreshToken"}) {
                EXPECT_EQ(line.find(session[key].get<std::string>()), std::string::npos) << line;
            }
        }
    }

    std::unique_ptr<testsupport::ServerProcess> server;
    Settings settings;
    engine::Log log;
    Clock::duration skew{};
    testsupport::TempFolder folder{"auth"};
    testsupport::TempFolder keys{"keys"};
};

TEST_F(NetworkedAuthServiceTest, TheServersUidIsThePlayersIdOnEveryDeviceAndTheTokensStayInTheirOwnFile) {
    auto service = makeService(folder);
    const AuthResult first = signIn(*service, credential(AuthProvider::Google, "ada@example.org"));
    ASSERT_TRUE(first.succeeded()) << first.error;
    EXPECT_FALSE(first.user.userId.empty());
    EXPECT_EQ(first.user.email, "ada@example.org");
    EXPECT_EQ(first.user.displayName, "Ada");
    EXPECT_EQ(first.user.provider, AuthProvider::Google);
    EXPECT_EQ(service->currentUser(), first.user);

    const nlohmann::json session = sessionIn(folder);
    EXPECT_EQ(session["uid"], first.user.userId);
    EXPECT_EQ(service->idToken(), session["idToken"]);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "auth-session.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    expectNoTokenInTheLog(session);

    // The same account from another device is the same player; another account is not.
    const testsupport::TempFolder otherDevice("device");
    auto elsewhere = makeService(otherDevice);
    EXPECT_EQ(signIn(*elsewhere, credential(AuthProvider::Google, "ada@example.org")).user.userId, first.user.userId);
    const AuthResult facebook = signIn(*elsewhere, credential(AuthProvider::Facebook, "ada@example.org"));
    ASSERT_TRUE(facebook.succeeded()) << facebook.error;
    EXPECT_NE(facebook.user.userId, first.user.userId);
    EXPECT_EQ(elsewhere->currentUser()->provider, AuthProvider::Facebook);

    // A restart finds the player signed in, with no server needed for that; a sign-out forgets them.
    service.reset();
    server->stop();
    auto restarted = makeService(folder);
    EXPECT_EQ(restarted->currentUser(), first.user);
    EXPECT_EQ(restarted->idToken(), session["idToken"]);
    restarted->signOut();
    EXPECT_EQ(restarted->currentUser(), std::nullopt);
    EXPECT_EQ(restarted->idToken(), "");
    restarted.reset();
    EXPECT_FALSE(std::filesystem::exists(folder / "auth-session.json"));
}

TEST_F(NetworkedAuthServiceTest, RenewsTheIdTokenBeforeItExpiresAndWhenTheTreeAsks) {
    auto service = makeService(folder);
    ASSERT_TRUE(signIn(*service, credential(AuthProvider::Google, "ada@example.org")).succeeded());
    const nlohmann::json first = sessionIn(folder);
    const std::int64_t lifetime =
        first["idTokenExpiresAt"].get<std::int64_t>() -
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    ASSERT_GT(lifetime, NetworkedAuthService::refreshMarginSeconds);

    // Well inside its lifetime the token is used as it is.
    EXPECT_EQ(service->idToken(), first["idToken"]);
    // Within the margin of its expiry it is renewed first, and the renewal is kept.
    skew = std::chrono::seconds(lifetime - NetworkedAuthService::refreshMarginSeconds / 2);
    const std::string renewed = service->idToken();
    const nlohmann::json second = sessionIn(folder);
    EXPECT_EQ(renewed, second["idToken"]);
    EXPECT_NE(second["refreshToken"], first["refreshToken"]);
    EXPECT_EQ(second["uid"], first["uid"]);
    EXPECT_EQ(service->currentUser()->photoUrl, "http://127.0.0.1:1/ada.png");

    // The tree's request (after a 401 or auth_revoked) renews at once.
    service->refresh();
    const nlohmann::json third = sessionIn(folder);
    EXPECT_NE(third["refreshToken"], second["refreshToken"]);
    EXPECT_EQ(service->idToken(), third["idToken"]);
    for (const auto& session : {first, second, third}) expectNoTokenInTheLog(session);

    // With the server away the old token stays in use and the player stays signed in.
    server->stop();
    service->refresh();
    EXPECT_EQ(service->idToken(), third["idToken"]);
    EXPECT_TRUE(service->currentUser());
}

TEST_F(NetworkedAuthServiceTest, ASignInOnALaterStartWithTheServerAwayKeepsThePlayerAndRenewsOnceItIsBack) {
    AuthUser player;
    {
        auto service = makeService(folder);
        const AuthResult first = signIn(*service, credential(AuthProvider::Google, "ada@example.org"));
        ASSERT_TRUE(first.succeeded()) << first.error;
        player = first.user;
    }
    const nlohmann::json kept = sessionIn(folder);
    server->stop();
    auto service = makeService(folder);

    // Only the kept session's account signs in without the server, as it was.
    struct Case {
        const char* name;
        AuthCredential given;
        bool signedIn;
    };
    const Case cases[] = {
        {"another account", credential(AuthProvider::Google, "bob@example.org"), false},
        {"the same e-mail with the other provider", credential(AuthProvider::Facebook, "ada@example.org"), false},
        {"the kept account", credential(AuthProvider::Google, "ada@example.org"), true},
        {"the kept account, its address in other letters", credential(AuthProvider::Google, "Ada@Example.org"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AuthResult result = signIn(*service, c.given);
        EXPECT_EQ(result.succeeded(), c.signedIn) << result.error;
        if (c.signedIn) {
            EXPECT_EQ(result.user, player);
        }
        EXPECT_EQ(service->currentUser(), player) << "a failed sign-in leaves the kept player signed in";
        EXPECT_EQ(sessionIn(folder), kept);
    }
    // The kept token serves the tree while the server is away; once it is back (and the wait
    // after a failed try is over), the session is renewed.
    EXPECT_EQ(service->idToken(), kept["idToken"]);
    ASSERT_TRUE(server->start());
    skew = std::chrono::seconds(NetworkedAuthService::refreshRetrySeconds + 1);
    const std::string renewed = service->idToken();
    const nlohmann::json after = sessionIn(folder);
    EXPECT_NE(after["refreshToken"], kept["refreshToken"]);
    EXPECT_EQ(renewed, after["idToken"]);
    EXPECT_EQ(after["uid"], player.userId);
    EXPECT_EQ(service->idToken(), renewed) << "renewed once, then used as it is";
    for (const auto& session : {kept, after}) expectNoTokenInTheLog(session);
}

TEST_F(NetworkedAuthServiceTest, ARefreshTokenTheServerNoLongerTakesSignsThePlayerOut) {
    auto service = makeService(folder);
    ASSERT_TRUE(signIn(*service, credential(AuthProvider::Google, "ada@example.org")).succeeded());
    const nlohmann::json kept = sessionIn(folder);
    // A copy of the same folder on another device renews first: the server rotates the token,
    // so this device's copy is spent and refused.
    const testsupport::TempFolder copy("copy");
    std::filesystem::copy_file(folder / "auth-session.json", copy / "auth-session.json");
    makeService(copy)->refresh();
    ASSERT_NE(sessionIn(copy)["refreshToken"], kept["refreshToken"]);

    service->refresh();
    EXPECT_EQ(service->currentUser(), std::nullopt);
    EXPECT_EQ(service->idToken(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "auth-session.json"));
    expectNoTokenInTheLog(kept);
}

TEST_F(NetworkedAuthServiceTest, EveryFailureIsASignInFailureWithALogLineAndNoSession) {
    struct Case {
        const char* name;
        std::string base;  // "" for the test's server
        AuthCredential given;
    };
    const std::string stranger(64, 'x');
    const Case cases[] = {
        {"a credential this machine did not sign", "", credential(AuthProvider::Google, "ada@example.org", stranger)},
        {"an account without an e-mail the provider takes", "", credential(AuthProvider::Facebook, "not-an-address")},
        {"no server at the address", "http://127.0.0.1:9", credential(AuthProvider::Google, "ada@example.org")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempFolder device("device");
        auto service = makeService(device, c.base);
        log.takeNew();
        const AuthResult result = signIn(*service, c.given);
        EXPECT_TRUE(result.failed());
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(service->currentUser(), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(device / "auth-session.json"));
        EXPECT_FALSE(log.takeNew().empty());
    }
}

TEST_F(NetworkedAuthServiceTest, ADamagedSessionFileIsSetAsideAndThePlayerSignsInAgain) {
    for (const char* damaged : {"", "{\"uid\": \"u\"", "{\"uid\": \"u\", \"idToken\": \"t\"}", "[1, 2]"}) {
        SCOPED_TRACE(damaged);
        const testsupport::TempFolder device("device");
        std::ofstream(device / "auth-session.json") << damaged;
        auto service = makeService(device);
        EXPECT_EQ(service->currentUser(), std::nullopt);
        EXPECT_TRUE(std::filesystem::exists(device / "auth-session.json.damaged"));
        EXPECT_TRUE(signIn(*service, credential(AuthProvider::Google, "ada@example.org")).succeeded());
    }
}

}  // namespace
}  // namespace platform
