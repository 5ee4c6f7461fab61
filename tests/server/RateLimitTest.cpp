// Writes and sign-ins past their rate: a bucket per key lets a burst through, then answers how
// long to wait; through the server, an account past its writes is answered 429 with
// Retry-After before its body is read, and another account is not held up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "server/app/RateLimit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using server::app::RateLimit;

namespace {

// Drives the limiter directly with made-up times, then through a server whose settings turn it on
// for writes or for sign-ins. One key is used until its burst is spent and it is refused, and a
// second key is shown to pass meanwhile. The two rates used here let a sixth of a minute's count
// through at once: ten for 60, five for 30. The server tests run on the real clock, so their
// bursts must go out faster than the bucket refills.
TEST(RateLimit, ABurstPassesThenTheRateHoldsForEachKeyAlone) {
    const auto start = RateLimit::Clock::now();
    // Times are passed in, so the test needs no sleeping; the cast turns fractional seconds into
    // the clock's own ticks.
    auto at = [&](double seconds) {
        return start + std::chrono::duration_cast<RateLimit::Clock::duration>(std::chrono::duration<double>(seconds));
    };
    RateLimit limit(60);  // one a second, ten at once
    // An empty answer lets the take pass; otherwise it holds the seconds to wait. Ten takes at one
    // instant spend the whole burst with no refill between them.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(limit.take("ann", at(0))) << i;
    auto wait = limit.take("ann", at(0));
    ASSERT_TRUE(wait);
    EXPECT_NEAR(*wait, 1.0, 1e-6);
    EXPECT_FALSE(limit.take("bob", at(0))) << "another key has its own bucket";
    EXPECT_TRUE(limit.take("ann", at(0.5)));
    // The refusals cost nothing, so by 1.6 s the empty bucket has gained 1.6 takes. This one
    // leaves 0.6, and 0.1 s later 0.7 is still short of one.
    EXPECT_FALSE(limit.take("ann", at(1.6))) << "a second later, one more";
    EXPECT_TRUE(limit.take("ann", at(1.7)));
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(limit.take("ann", at(100))) << "a quiet while refills the burst";

    // A rate of zero means no limit at all, not a limit that refuses everything.
    RateLimit none(0);
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(none.take("ann", at(0)));
}

TEST(RateLimit, AnAccountPastItsWritesIsAnswered429WithRetryAfter) {
    testsupport::TempFolder keys("keys");
    server::app::ServerSettings settings;
    settings.rules = LUMAPIP_SOURCE_DIR "/server/rules.json";
    settings.keys = keys.path();
    settings.writesPerMinutePerAccount = 60;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    auto tokenOf = [&](const std::string& uid) {
        return "Authorization: Bearer " + server.services().auth->idTokens().issue({uid, uid, uid + "@example.com"},
                                                                                   std::chrono::system_clock::now());
    };
    // Pat writes once in 1.5 s, within a limit of one a second.
    const auto player = playerBeside(server, "pat", 100);
    const std::string ann = tokenOf("ann");
    std::vector<long> statuses;
    // The exact list below needs these twelve writes to finish within a second, since each second
    // gives one write back.
    for (int i = 0; i < 12; ++i)
        statuses.push_back(request("PUT", server.url("/Player/ann/HintInAppStatus.json"), "1", {ann}).status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 429, 429}));
    Answer refused = request("PUT", server.url("/Player/ann/HintInAppStatus.json"), "1", {ann});
    EXPECT_EQ(refused.status, 429);
    // Less than a second is left to wait, and the header holds whole seconds, so it is rounded up.
    EXPECT_EQ(refused.headers["retry-after"], "1");
    EXPECT_NE(refused.json().value("error", std::string()).find("too many writes"), std::string::npos);
    EXPECT_EQ(request("PUT", server.url("/Player/bob/HintInAppStatus.json"), "1", {tokenOf("bob")}).status, 200);
    EXPECT_EQ(request("GET", server.url("/Player/ann.json"), "", {ann}).status, 200) << "reads are not limited";
    const PlayerFigures pat = player->finish("one account past its writes");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

// Sign-ins are counted per provider account once its token is checked, on loopback too (the
// per-address limit lets a local proxy through): another account is not held up.
TEST(RateLimit, AnAccountPastItsSignInsIsAnswered429WithRetryAfter) {
    testsupport::TempFolder keys("keys");
    server::app::ServerSettings settings;
    settings.keys = keys.path();
    settings.devIdentityProvider = true;
    settings.signInsPerMinutePerAccount = 30;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    const auto player = playerBeside(server, "pat");
    // A sign-in takes two requests: one for a provider token, one to exchange it. The first is
    // checked for 200 here, so a 429 in the list can only come from the exchange.
    auto signIn = [&](const std::string& name) {
        const Answer token = request("POST", server.url("/dev-idp/google/token"),
                                     nlohmann::json{{"name", name}, {"email", name + "@example.com"}}.dump());
        EXPECT_EQ(token.status, 200) << token.body;
        return request("POST", server.url("/auth/v1/signIn"),
                       nlohmann::json{{"provider", "google"}, {"token", token.json().value("token", "")}}.dump());
    };
    std::vector<long> statuses;
    for (int i = 0; i < 7; ++i) statuses.push_back(signIn("ada").status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 200, 200, 429, 429}));
    const Answer refused = signIn("ada");
    EXPECT_EQ(refused.status, 429);
    ASSERT_TRUE(refused.headers.contains("retry-after"));
    // The wait depends on how long the requests before it took; up to 2 s in whole seconds gives 1
    // or 2.
    EXPECT_GE(std::stoi(refused.headers.at("retry-after")), 1) << "one sign-in comes back every 2 s";
    EXPECT_LE(std::stoi(refused.headers.at("retry-after")), 2);
    EXPECT_NE(refused.json().value("error", std::string()).find("too many sign-ins of this account"),
              std::string::npos);
    EXPECT_TRUE(server.log().contains("too many sign-ins of one google account"));
    EXPECT_EQ(signIn("bob").status, 200);
    const PlayerFigures pat = player->finish("one account past its sign-ins");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

}  // namespace
