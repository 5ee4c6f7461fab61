// The tree behind the shipped rules and real ID tokens: who may read and write where, the
// answers 401 and 403, and a stream told auth_revoked when its token runs out.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own database, key folder
// and server, and no data passes from one to the other.
class TreeAccess : public ::testing::Test {
protected:
    TreeAccess() {
        settings_.rules = LUMAPIP_SOURCE_DIR "/server/rules.json";
        settings_.keys = keys_.path();
        server_ = std::make_unique<TestServer>(testsupport::PostgresCluster::shared().freshDatabase(), settings_);
    }

    // An earlier `issued` gives a properly signed token with part or all of its life used up, so
    // tests need not wait for one to expire.
    std::string tokenFor(const std::string& uid,
                         std::chrono::system_clock::time_point issued = std::chrono::system_clock::now()) {
        return server_->services().auth->idTokens().issue({uid, uid, uid + "@example.com"}, issued);
    }

    // The order matters: keys_ is ready before the constructor body uses its path, and server_,
    // declared last, is destroyed first, while its key folder is still there.
    testsupport::TempFolder keys_{"keys"};
    server::app::ServerSettings settings_;
    std::unique_ptr<TestServer> server_;
};

// One request and the status it must get. The cases run in order on one database, so a later one
// sees what earlier ones wrote: the "sameAs" copy takes the level 3 stored by the same update's
// first entry.
struct Case {
    std::string method;
    std::string target;
    std::string body;
    std::string who;  // "", "ann", "bob", "forged", "expired"
    bool compareAndSet;
    long status;
};

TEST_F(TreeAccess, TheRulesDecideEveryRequest) {
    const std::string ann = tokenFor("ann");
    // Pat plays on a record of its own all through the cases, to show that refused requests of
    // others do not disturb it.
    const auto player = playerBeside(*server_, "pat");
    const std::vector<Case> cases = {
        {"PUT", "/Player/ann/HintInAppStatus.json", "3", "", false, 401},
        {"PUT", "/Player/ann/HintInAppStatus.json", "3", "ann", false, 200},
        {"PUT", "/Player/ann/HintInAppStatus.json", "3", "bob", false, 403},
        {"PUT", "/Player/ann/HintInAppStatus.json", "\"three\"", "ann", false, 403},  // fails validation
        {"PUT", "/Player/ann/HintInAppStatus.json", "3", "forged", false, 401},
        {"PUT", "/Player/ann/HintInAppStatus.json", "3", "expired", false, 401},
        {"GET", "/Player/ann.json", "", "", false, 401},
        {"GET", "/Player/ann.json", "", "ann", false, 200},
        {"GET", "/Player/ann.json", "", "bob", false, 403},
        {"PATCH", "/LeaderBoard/NoTimeLimitMode.json", R"({"ann/Score":5,"ann/Name":"Ann"})", "ann", false, 200},
        {"PATCH", "/LeaderBoard/NoTimeLimitMode.json", R"({"ann/Score":5,"bob/Score":1})", "ann", false, 403},
        {"GET", R"(/LeaderBoard/NoTimeLimitMode.json?orderBy="Score"&limitToLast=5)", "", "bob", false, 200},
        {"GET", R"(/LeaderBoard/NoTimeLimitMode.json?orderBy="Score"&limitToLast=5)", "", "", false, 401},
        // A merging update is checked by the rules on the values it comes to.
        {"PATCH", "/.json",
         R"({"Player/ann/NoTimeLimitMode/Level":{".merge":"highest",".value":3},)"
         R"("LeaderBoard/NoTimeLimitMode/ann/Level":{".merge":"sameAs",".from":"Player/ann/NoTimeLimitMode/Level"}})",
         "ann", false, 200},
        {"PATCH", "/.json", R"({"Player/bob/NoTimeLimitMode/Level":{".merge":"highest",".value":3}})", "ann", false,
         403},
        {"PATCH", "/.json",
         R"({"LeaderBoard/NoTimeLimitMode/ann/Name":{".merge":"sameAs",".from":"Player/ann/NoTimeLimitMode/Level"}})",
         "ann", false, 403},  // the copy is a number where a name goes
        {"PATCH", "/.json", R"({"Player/ann/NoTimeLimitMode/Level":{".merge":"biggest",".value":3}})", "ann", false,
         400},
        {"PUT", "/Leaders.json", R"([{"score":1,"email":"ann"}])", "ann", false, 403},  // only by CAS
        {"PUT", "/Leaders.json", R"([{"score":1,"email":"ann"}])", "ann", true, 200},
        {"PUT", "/Leaders.json", R"([{"score":1,"email":"ann"},{"score":5,"email":"bob"}])", "ann", true,
         403},  // an entry naming another player
        {"PUT", "/Leaders.json", R"([{"score":"high","email":"ann"}])", "ann", true, 403},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.method + " " + step.target + " as " + (step.who.empty() ? "nobody" : step.who));
        std::vector<std::string> headers;
        // The forged token is ann's with its last two characters replaced, so that the last one
        // always differs: an ending "xA" becomes "BB", and "xQ" becomes "AA". The expired one is
        // three hours old, well past the hour a token lasts.
        std::string token = step.who == "ann"       ? ann
                            : step.who == "bob"     ? tokenFor("bob")
                            : step.who == "forged"  ? ann.substr(0, ann.size() - 2) + (ann.back() == 'A' ? "BB" : "AA")
                            : step.who == "expired" ? tokenFor("ann", std::chrono::system_clock::now() - 3h)
                                                    : "";
        if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
        // The ETag is read anew just before each such write, since an accepted one changes the
        // list. With a current tag the answer depends on the rules and not on a stale match. Ann
        // reads it whoever writes.
        if (step.compareAndSet) {
            Answer current =
                request("GET", server_->url(step.target), "", {"X-Tree-ETag: true", "Authorization: Bearer " + ann});
            // The key is in lower case because request() stores header names that way.
            headers.push_back("If-Match: " + current.headers["etag"]);
        }
        Answer answer = request(step.method, server_->url(step.target), step.body, headers);
        EXPECT_EQ(answer.status, step.status) << answer.body;
        if (step.status >= 400) {
            EXPECT_TRUE(answer.json().contains("error")) << answer.body;
        }
        // Without this check the cases with no token would fail, as an empty string is found at
        // position 0 of any text.
        if (!token.empty()) {
            EXPECT_EQ(answer.body.find(token), std::string::npos);
        }
    }
    // The token also works as ?auth=, and no token reaches the log.
    EXPECT_EQ(request("GET", server_->url("/Player/ann.json?auth=" + ann)).json(),
              nlohmann::json({{"HintInAppStatus", 3}, {"NoTimeLimitMode", {{"Level", 3}}}}));
    // Nobody wrote this 3 directly: it is the copy that the "sameAs" update made of ann's own
    // level.
    EXPECT_EQ(request("GET", server_->url("/LeaderBoard/NoTimeLimitMode/ann/Level.json?auth=" + ann)).json(), 3);
    EXPECT_FALSE(server_->log().contains(ann));
    // finish waits for 20 turns or 30 seconds, so a quick run of the cases still leaves requests
    // to judge by.
    const PlayerFigures pat = player->finish("foreign, forged and expired requests");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

TEST_F(TreeAccess, AStreamIsToldAuthRevokedWhenItsTokenRunsOut) {
    // Issued almost an hour ago: two seconds of it are left.
    const std::string ending = tokenFor("ann", std::chrono::system_clock::now() - 3598s);
    // The stream has to be accepted within the two seconds left, or it would be refused like any
    // expired token.
    EventReader stream(server_->url("/Player/ann.json"), {"Authorization: Bearer " + ending});
    ASSERT_TRUE(stream.waitForEnd(10s));
    auto events = stream.events();
    // The stream has ended, so the list is final: the first put with the record as it stood, then
    // the notice. ASSERT stops here on another count, before the indexing below.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "put");
    EXPECT_EQ(events[1].name, "auth_revoked");
}

}  // namespace
