#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

#include "server/auth/AuthSchema.h"
#include "server/auth/AuthService.h"
#include "server/auth/CompactJwt.h"
#include "server/auth/RefreshTokens.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

// Index
//   fixture: a fresh database, a keys folder, a turnable clock
//   sign-in and accounts
//   refresh tokens
//   bad requests and the log
//   the development provider

namespace {

using namespace server::auth;
using nlohmann::json;
using std::chrono::seconds;
namespace bhttp = boost::beast::http;

// A request of a table of bad ones, and the status it must get.
struct RequestCase {
    const char* name;
    bhttp::verb method;
    std::string target;
    std::string body;
    int status;
};

// --- fixture: a fresh database, a keys folder, a turnable clock ---

struct Answer {
    /// 0 when the service left the request to the rest of the server.
    int status;
    json body;
};

class AuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection_ = PQconnectdb(testsupport::PostgresCluster::shared().freshDatabase().c_str());
        ASSERT_EQ(PQstatus(connection_), CONNECTION_OK) << PQerrorMessage(connection_);
        std::string error;
        ASSERT_TRUE(createSchema(connection_, &error)) << error;
        service_ = open(true);
        ASSERT_TRUE(service_);
    }
    void TearDown() override { PQfinish(connection_); }

    std::unique_ptr<AuthService> open(bool devIdentityProvider) {
        AuthOptions options;
        options.keysFolder = keys_ / "keys";
        options.devIdentityProvider = devIdentityProvider;
        options.clock = [this] { return now_; };
        std::string error;
        auto service = AuthService::open(std::move(options), log_, &error);
        EXPECT_TRUE(service) << error;
        return service;
    }

    Answer call(bhttp::verb method, std::string target, const json& body) {
        return call(method, std::move(target), body.is_null() ? std::string() : body.dump());
    }
    Answer call(bhttp::verb method, std::string target, std::string body) {
        server::http::Request request{method, target, 11};
        request.body() = std::move(body);
        request.prepare_payload();
        auto response = service_->handle(request, connection_);
        if (!response) return {0, json()};
        return {static_cast<int>(response->result_int()), json::parse(response->body(), nullptr, false)};
    }

    std::string devToken(const std::string& provider, const std::string& name, const std::string& email) {
        const auto answer =
            call(bhttp::verb::post, "/dev-idp/" + provider + "/token", json{{"name", name}, {"email", email}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body.value("token", "");
    }
    json signIn(const std::string& provider, const std::string& name, const std::string& email) {
        const auto answer = call(bhttp::verb::post, "/auth/v1/signIn",
                                 json{{"provider", provider}, {"token", devToken(provider, name, email)}});
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }
    Answer refresh(const std::string& token) {
        return call(bhttp::verb::post, "/auth/v1/refresh", json{{"refreshToken", token}});
    }
    std::string firstValue(const char* sql) {
        PGresult* result = PQexec(connection_, sql);
        std::string value =
            PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return value;
    }

    testsupport::TempFolder keys_{"auth"};
    engine::Log log_;
    std::chrono::system_clock::time_point now_{seconds(1'700'000'000)};
    PGconn* connection_ = nullptr;
    std::unique_ptr<AuthService> service_;
};

// --- sign-in and accounts ---

// The same provider and subject is one account on every sign-in; any other is another.
TEST_F(AuthServiceTest, TheSameSubjectKeepsItsUidAndAnotherGetsItsOwn) {
    const json first = signIn("google", "Ada", "ada@example.com");
    const json again = signIn("google", "Ada L.", "ADA@example.com");
    const json other = signIn("google", "Bob", "bob@example.com");
    const json facebook = signIn("facebook", "Ada", "ada@example.com");

    EXPECT_EQ(first["uid"].get<std::string>().size(), 28u);
    EXPECT_EQ(again["uid"], first["uid"]);
    EXPECT_EQ(again["displayName"], "Ada L.");  // the profile follows the provider
    EXPECT_NE(other["uid"], first["uid"]);
    EXPECT_NE(facebook["uid"], first["uid"]);
    EXPECT_EQ(firstValue("SELECT count(*) FROM auth_accounts"), "3");

    // The ID token names the uid and is good at the service for its lifetime.
    const IdTokenCheck check = service_->verify(first["idToken"].get<std::string>());
    EXPECT_EQ(check.verdict, TokenVerdict::Accepted);
    EXPECT_EQ(check.uid, first["uid"]);
    EXPECT_EQ(first["expiresIn"], 3600);
    now_ += seconds(3600);
    EXPECT_EQ(service_->verify(first["idToken"].get<std::string>()).verdict, TokenVerdict::Expired);
}

// The schema is made again at every start without touching what is there.
TEST_F(AuthServiceTest, MakingTheSchemaAgainKeepsTheAccounts) {
    const json first = signIn("google", "Ada", "ada@example.com");
    std::string error;
    ASSERT_TRUE(createSchema(connection_, &error)) << error;
    EXPECT_EQ(signIn("google", "Ada", "ada@example.com")["uid"], first["uid"]);
}

// A server restarted on the same keys folder signs and checks with the same key.
TEST_F(AuthServiceTest, ARestartedServerAcceptsTheTokensOfTheFirst) {
    const json first = signIn("google", "Ada", "ada@example.com");
    service_ = open(true);
    EXPECT_EQ(service_->verify(first["idToken"].get<std::string>()).uid, first["uid"]);
    EXPECT_EQ(refresh(first["refreshToken"]).status, 200);
}

// --- refresh tokens ---

// A refresh hands out a new ID token and a new refresh token. A spent one shown again within
// the grace of its spend or of its last showing (its answers were lost) gets a fresh successor
// and the family goes on; after the grace it is refused and revokes its successors too. A revoked one and one never
// issued are refused.
TEST_F(AuthServiceTest, RefreshRotatesAndRefusesSpentRevokedAndUnknownTokens) {
    const json first = signIn("google", "Ada", "ada@example.com");
    now_ += seconds(600);
    const auto rotated = refresh(first["refreshToken"]);
    ASSERT_EQ(rotated.status, 200) << rotated.body.dump();
    EXPECT_EQ(rotated.body["uid"], first["uid"]);
    EXPECT_NE(rotated.body["refreshToken"], first["refreshToken"]);
    EXPECT_NE(rotated.body["idToken"], first["idToken"]);
    EXPECT_EQ(service_->verify(rotated.body["idToken"].get<std::string>()).uid, first["uid"]);

    // The spent token again, 59 s later: a fresh successor; the first successor stays good.
    now_ += seconds(59);
    const auto again = refresh(first["refreshToken"]);
    ASSERT_EQ(again.status, 200) << again.body.dump();
    EXPECT_EQ(again.body["uid"], first["uid"]);
    EXPECT_NE(again.body["refreshToken"], rotated.body["refreshToken"]);
    const auto successor = refresh(rotated.body["refreshToken"]);
    ASSERT_EQ(successor.status, 200);

    // Shown again within the grace of its last showing, though past the spend's: the answers
    // of one client are still being lost, and it still gets a successor.
    now_ += seconds(55);
    ASSERT_EQ(refresh(first["refreshToken"]).status, 200);

    // Past the grace: refused, and the family it began is revoked with it.
    now_ += seconds(61);
    EXPECT_EQ(refresh(first["refreshToken"]).status, 401);
    EXPECT_EQ(refresh(successor.body["refreshToken"]).status, 401);
    EXPECT_EQ(refresh(again.body["refreshToken"]).status, 401);

    const json other = signIn("google", "Bob", "bob@example.com");
    ASSERT_TRUE(RefreshTokens::revokeAll(connection_, other["uid"].get<std::string>()));
    struct Case {
        const char* name;
        std::string token;
    };
    const Case refused[] = {
        {"revoked", other["refreshToken"]},
        {"never issued", "bm90LWEtdG9rZW4tb2YtdGhpcy1zZXJ2ZXI"},
        {"an ID token in its place", first["idToken"]},
        {"too long", std::string(1000, 'a')},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const auto answer = refresh(c.token);
        EXPECT_EQ(answer.status, 401);
        EXPECT_TRUE(answer.body["error"].is_string());
    }

    const json later = signIn("google", "Bob", "bob@example.com");
    now_ += seconds(24 * 60 * 3600 + 1);
    EXPECT_EQ(refresh(later["refreshToken"]).status, 401);
}

// Two servers handed the same refresh token at once (a client that tried again when the first
// answer was slow): one rotates it, the other finds it spent within the grace, and both
// answer with a successor of the same family.
TEST_F(AuthServiceTest, TheSameRefreshTokenUsedTwiceAtOnceKeepsTheFamily) {
    const json session = signIn("google", "Ada", "ada@example.com");
    const std::string database = PQdb(connection_);
    std::vector<int> statuses(2);
    std::vector<std::thread> servers;
    for (int& status : statuses) {
        servers.emplace_back([&, database] {
            PGconn* own = PQconnectdb(testsupport::PostgresCluster::shared().connectionString(database).c_str());
            server::http::Request request{bhttp::verb::post, "/auth/v1/refresh", 11};
            request.body() = json{{"refreshToken", session["refreshToken"]}}.dump();
            status = static_cast<int>(service_->handle(request, own)->result_int());
            PQfinish(own);
        });
    }
    for (std::thread& server : servers) server.join();
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
    EXPECT_EQ(firstValue("SELECT count(*) FROM auth_refresh_tokens WHERE NOT revoked AND used_at IS NULL"), "2");
}

// The database holds only the hash of a refresh token: a copy of it signs nobody in.
TEST_F(AuthServiceTest, OnlyTheHashOfARefreshTokenIsStored) {
    const std::string token = signIn("google", "Ada", "ada@example.com")["refreshToken"];
    EXPECT_GE(token.size(), 43u);
    const std::string stored = firstValue("SELECT encode(token_hash, 'hex') FROM auth_refresh_tokens");
    EXPECT_EQ(stored, RefreshTokens::hashOf(token));
    EXPECT_EQ(firstValue(("SELECT count(*) FROM auth_refresh_tokens WHERE encode(token_hash, 'escape') LIKE '%" +
                          token.substr(0, 20) + "%' OR family = '" + token + "'")
                             .c_str()),
              "0");
}

// --- bad requests and the log ---

TEST_F(AuthServiceTest, BadRequestsAreRefusedWithJsonErrorsAndTheLogNeverHoldsAToken) {
    const std::string google = devToken("google", "Ada", "ada@example.com");
    const std::string forged = google.substr(0, google.rfind('.') + 1) + "AAAA" + google.substr(google.rfind('.') + 5);
    const json session = signIn("google", "Ada", "ada@example.com");
    const RequestCase cases[] = {
        {"not JSON", bhttp::verb::post, "/auth/v1/signIn", "{\"provider\":", 400},
        {"an array", bhttp::verb::post, "/auth/v1/signIn", "[]", 400},
        {"unknown provider", bhttp::verb::post, "/auth/v1/signIn",
         json{{"provider", "myspace"}, {"token", google}}.dump(), 400},
        {"no token", bhttp::verb::post, "/auth/v1/signIn", json{{"provider", "google"}}.dump(), 400},
        {"token not text", bhttp::verb::post, "/auth/v1/signIn", json{{"provider", "google"}, {"token", 7}}.dump(),
         400},
        {"forged", bhttp::verb::post, "/auth/v1/signIn", json{{"provider", "google"}, {"token", forged}}.dump(), 401},
        {"the other provider's token", bhttp::verb::post, "/auth/v1/signIn",
         json{{"provider", "facebook"}, {"token", google}}.dump(), 401},
        {"our own ID token", bhttp::verb::post, "/auth/v1/signIn",
         json{{"provider", "google"}, {"token", session["idToken"]}}.dump(), 401},
        {"refresh without a token", bhttp::verb::post, "/auth/v1/refresh", "{}", 400},
        {"GET", bhttp::verb::get, "/auth/v1/signIn", "", 405},
        {"unknown route", bhttp::verb::post, "/auth/v1/deleteAccount", "{}", 404},
        {"too large", bhttp::verb::post, "/auth/v1/signIn", std::string(AuthService::maxBody + 1, ' '), 413},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = call(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.body.contains("error")) << answer.body.dump();
        EXPECT_EQ(answer.body.dump().find(google.substr(0, google.rfind('.'))), std::string::npos);
    }
    EXPECT_EQ(refresh(session["refreshToken"]).status, 200);
    now_ += seconds(61);
    EXPECT_EQ(refresh(session["refreshToken"]).status, 401);

    // No line carries any part of a token: not its claims, not its signature.
    const std::vector<std::string> secrets = {
        google.substr(0, google.find('.') + 12), google.substr(google.rfind('.') + 1, 16),
        session["idToken"].get<std::string>().substr(0, 40), session["refreshToken"].get<std::string>().substr(0, 16)};
    const auto lines = log_.lines();
    EXPECT_GT(lines.size(), 10u);
    for (const std::string& line : lines) {
        for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// Paths that are not the service's are left to the rest of the server.
TEST_F(AuthServiceTest, OtherPathsAreNotAnswered) {
    for (const char* target : {"/LeaderBoard.json", "/auth", "/storage/lumapip-pictures/1.png"}) {
        EXPECT_EQ(call(bhttp::verb::get, target, std::string()).status, 0) << target;
    }
}

// With the database away, sign-in answers 503 and the player can try again later.
TEST_F(AuthServiceTest, WithoutTheDatabaseSignInAnswers503) {
    const std::string token = devToken("google", "Ada", "ada@example.com");
    PQfinish(connection_);
    connection_ = nullptr;
    const auto answer = call(bhttp::verb::post, "/auth/v1/signIn", json{{"provider", "google"}, {"token", token}});
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(refresh("anything").status, 503);
}

// --- the development provider ---

// Its keys are published in the JWKS shape and are the ones the sign-in service trusts; the
// subject follows the e-mail, so a second device with the same e-mail is the same player.
TEST_F(AuthServiceTest, TheDevelopmentProviderPublishesItsKeysAndKeepsTheSubjectPerEmail) {
    for (const char* provider : {"google", "facebook"}) {
        SCOPED_TRACE(provider);
        const auto keys = call(bhttp::verb::get, std::string("/dev-idp/") + provider + "/keys", std::string());
        ASSERT_EQ(keys.status, 200);
        ASSERT_EQ(keys.body["keys"].size(), 1u);
        EXPECT_EQ(keys.body["keys"][0]["kty"], "RSA");
        const auto jwt = CompactJwt::parse(devToken(provider, "Ada", "ada@example.com"), nullptr);
        ASSERT_TRUE(jwt);
        EXPECT_EQ(jwt->header["kid"], keys.body["keys"][0]["kid"]);
        EXPECT_EQ(jwt->textClaim("sub"), DevIdentityProvider::subjectFor("Ada@Example.com"));
        EXPECT_EQ(jwt->textClaim("name"), "Ada");
        EXPECT_EQ(jwt->textClaim("email"), "ada@example.com");
    }
    EXPECT_NE(DevIdentityProvider::subjectFor("ada@example.com"), DevIdentityProvider::subjectFor("bob@example.com"));

    const RequestCase cases[] = {
        {"no e-mail", bhttp::verb::post, "/dev-idp/google/token", json{{"name", "Ada"}}.dump(), 400},
        {"not an e-mail", bhttp::verb::post, "/dev-idp/google/token", json{{"name", "Ada"}, {"email", "ada"}}.dump(),
         400},
        {"no name", bhttp::verb::post, "/dev-idp/google/token", json{{"email", "a@b.c"}}.dump(), 400},
        {"a newline in the name", bhttp::verb::post, "/dev-idp/google/token",
         json{{"name", "Ada\n[info] forged"}, {"email", "a@b.c"}}.dump(), 400},
        {"not JSON", bhttp::verb::post, "/dev-idp/facebook/token", "name=Ada", 400},
        {"unknown provider", bhttp::verb::post, "/dev-idp/myspace/token", "{}", 404},
        {"keys by POST", bhttp::verb::post, "/dev-idp/google/keys", "", 405},
        {"token by GET", bhttp::verb::get, "/dev-idp/google/token", "", 405},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = call(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.body.contains("error"));
    }
}

// Switched off, its routes do not exist and its tokens sign nobody in.
TEST_F(AuthServiceTest, SwitchedOffTheDevelopmentProviderIsNeitherServedNorTrusted) {
    const std::string token = devToken("google", "Ada", "ada@example.com");
    service_ = open(false);
    EXPECT_EQ(call(bhttp::verb::get, "/dev-idp/google/keys", std::string()).status, 0);
    EXPECT_EQ(call(bhttp::verb::post, "/dev-idp/google/token", json{{"name", "Ada"}, {"email", "a@b.c"}}).status, 0);
    EXPECT_EQ(call(bhttp::verb::post, "/auth/v1/signIn", json{{"provider", "google"}, {"token", token}}).status, 401);
    EXPECT_TRUE(service_->trustedProviders().names().empty());
}

// A deployment's providers.json is trusted as written, and a wrong one stops the start.
TEST_F(AuthServiceTest, TheProvidersFileIsTrustedAndAWrongOneIsRefused) {
    const TokenKey providerKey = TokenKey::generateRsa();
    const json entry = {{"issuer", "https://accounts.example"},
                        {"audience", "client-1"},
                        {"jwks", {{"keys", json::array({providerKey.toJwk()})}}}};
    std::ofstream(keys_ / "keys" / "providers.json") << json{{"facebook", entry}}.dump();
    service_ = open(false);
    ASSERT_TRUE(service_);
    const std::string token = CompactJwt::sign({{"iss", "https://accounts.example"},
                                                {"aud", "client-1"},
                                                {"sub", "42"},
                                                {"iat", 1'700'000'000},
                                                {"exp", 1'700'000'600},
                                                {"name", "Cy"}},
                                               providerKey);
    const auto answer = call(bhttp::verb::post, "/auth/v1/signIn", json{{"provider", "facebook"}, {"token", token}});
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["displayName"], "Cy");

    std::ofstream(keys_ / "keys" / "providers.json", std::ios::trunc) << R"({"facebook": {"issuer": 1}})";
    AuthOptions options;
    options.keysFolder = keys_ / "keys";
    std::string error;
    EXPECT_FALSE(AuthService::open(options, log_, &error));
    EXPECT_NE(error.find("\"issuer\""), std::string::npos) << error;
}

}  // namespace
