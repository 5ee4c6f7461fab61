// The tree's REST protocol against a real server and PostgreSQL: each request of the table
// is sent in order on one database, and its answer checked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;

namespace {

// Sends real HTTP requests to a server on a fresh database and checks the status and JSON of each
// answer. Most tests walk a table, one row per request, and then read the tree back to show what
// was kept. In the first table and in the limits table the rows share one tree, so a row's answer
// depends on the writes above it. The compare-and-set test instead carries version tags by hand
// from one answer into the next request.
struct Step {
    std::string method;
    std::string target;
    std::string body;
    long status;
    std::string expected;  // the answer as JSON text; "" for no body
};

TEST(TreeProtocol, RequestsAreAnsweredAsTheTableSays) {
    // The fresh database matters here: the first step expects null at a path nothing has written
    // yet.
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    // Later rows read what earlier rows left. Coins goes from 5 to 7 by the PATCH and to 9 by the
    // silent PUT, so moving or changing a write means changing the reads after it.
    const std::vector<Step> steps = {
        {"GET", "/Player/abc.json", "", 200, "null"},
        {"PUT", "/Player/abc.json", R"({"Name":"Ann","Coins":5,"Boosts":{"x":true}})", 200,
         R"({"Name":"Ann","Coins":5,"Boosts":{"x":true}})"},
        {"GET", "/Player/abc.json", "", 200, R"({"Name":"Ann","Coins":5,"Boosts":{"x":true}})"},
        {"GET", "/Player/abc/Coins.json", "", 200, "5"},
        {"GET", "/Player.json?shallow=true", "", 200, R"({"abc":true})"},
        {"GET", "/Player/abc/Coins.json?shallow=true", "", 200, "5"},
        // A write below a text makes it a record, as in the game's own tree.
        {"PUT", "/Player/abc/Name/First.json", R"("Ann")", 200, R"("Ann")"},
        {"GET", "/Player/abc/Name.json", "", 200, R"({"First":"Ann"})"},
        // A multi-path update: deeper keys, and null deletes.
        {"PATCH", "/Player/abc.json", R"({"Coins":7,"Boosts/y":1.5,"Boosts/x":null})", 200,
         R"({"Coins":7,"Boosts/y":1.5,"Boosts/x":null})"},
        {"GET", "/Player/abc.json", "", 200, R"({"Name":{"First":"Ann"},"Coins":7,"Boosts":{"y":1.5}})"},
        {"PUT", "/Player/abc/Coins.json?print=silent", "9", 204, ""},
        {"GET", "/Player/abc/Coins.json", "", 200, "9"},
        // Deleting the last child removes the records above that held only it.
        {"DELETE", "/Player/abc/Boosts/y.json", "", 200, "null"},
        {"GET", "/Player/abc/Boosts.json", "", 200, "null"},
        {"PUT", "/Player/abc.json", "null", 200, "null"},
        {"GET", "/Player.json", "", 200, "null"},
        {"GET", "/.json?shallow=true", "", 200, "null"},
        // Lists come back as arrays; large integers and texts stay exact.
        {"PUT", "/L.json", R"([10,"b",{"c":9007199254740993}])", 200, R"([10,"b",{"c":9007199254740993}])"},
        {"GET", "/L.json", "", 200, R"([10,"b",{"c":9007199254740993}])"},
        {"GET", "/.json", "", 200, R"({"L":[10,"b",{"c":9007199254740993}]})"},
        {"DELETE", "/.json", "", 200, "null"},
        {"GET", "/.json", "", 200, "null"},
        {"POST", "/L.json", "1", 405, ""},
        {"GET", "/nothing-here", "", 404, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method + " " + step.target + " " + step.body);
        Answer answer = request(step.method, server.url(step.target), step.body);
        EXPECT_EQ(answer.status, step.status) << answer.body;
        // An empty expected text only skips this comparison. The 405 and 404 rows leave it empty
        // although their answers do have a body, which is checked further down.
        if (!step.expected.empty()) {
            // Both sides are compared as parsed JSON, so key order and spacing don't matter.
            // Integers must still match exactly: 9007199254740993 is 2^53 + 1, which a double
            // cannot hold, so an answer of 9007199254740992 fails.
            EXPECT_EQ(answer.json(), json::parse(step.expected));
        }
        if (step.status == 204) {
            EXPECT_EQ(answer.body, "");
        }
        if (step.status >= 400) {
            EXPECT_TRUE(answer.json().contains("error")) << answer.body;
        }
    }
}

TEST(TreeProtocol, CompareAndSetAnswersTheCurrentValueWhenItLoses) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    const std::string url = server.url("/Leaders.json");
    // The header asks for the version tag along with the value. A place that holds nothing has a
    // tag too.
    Answer first = request("GET", url, "", {"X-Tree-ETag: true"});
    ASSERT_EQ(first.status, 200);
    ASSERT_TRUE(first.headers.count("etag"));
    const std::string absentTag = first.headers["etag"];

    // Sending the tag of the empty place means "write only if there is still nothing here". The
    // answer brings the new tag although this request doesn't ask for it with X-Tree-ETag.
    Answer won = request("PUT", url, R"({"a":{"score":3}})", {"If-Match: " + absentTag});
    EXPECT_EQ(won.status, 200);
    ASSERT_TRUE(won.headers.count("etag"));
    // The tag has to change with the value, or the stale writer below would still match and
    // overwrite this write.
    EXPECT_NE(won.headers["etag"], absentTag);

    // A second writer with the stale version loses and learns the current value and its tag,
    // so its next try needs no extra read.
    Answer lost = request("PUT", url, R"({"b":{"score":1}})", {"If-Match: " + absentTag});
    EXPECT_EQ(lost.status, 412);
    EXPECT_EQ(lost.json(), json::parse(R"({"a":{"score":3}})"));
    EXPECT_EQ(lost.headers["etag"], won.headers["etag"]);
    // A PUT replaces the whole value, so the retry repeats "a" beside its own "b"; sending "b"
    // alone would drop the first writer's score.
    Answer retried = request("PUT", url, R"({"a":{"score":3},"b":{"score":1}})", {"If-Match: " + lost.headers["etag"]});
    EXPECT_EQ(retried.status, 200);

    Answer read = request("GET", url, "", {"X-Tree-ETag: true"});
    EXPECT_EQ(read.json(), json::parse(R"({"a":{"score":3},"b":{"score":1}})"));
    // The tag a write answers with is the one a later read gives, so a writer can go on from its
    // own answer.
    EXPECT_EQ(read.headers["etag"], retried.headers["etag"]);
}

struct Refusal {
    std::string method;
    std::string target;
    std::string body;
    std::string named;  // a part of the error text
};

TEST(TreeProtocol, BadRequestsAreRefusedNamingWhatWasWrong) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    std::string deep;
    // 33 keys, one more than the 32 levels the error names.
    for (int level = 0; level < 33; ++level) deep += "/k";
    std::string deepValue = "1";
    // The value alone nests 32 keys, but it is written at /a, which puts the innermost 1 at 33
    // keys from the root. Path and value count together.
    for (int level = 0; level < 32; ++level) deepValue = R"({"k":)" + deepValue + "}";
    // Each row expects 400 and an error naming the culprit as the server understood it: a%23b is
    // reported decoded, as a#b.
    const std::vector<Refusal> refusals = {
        {"GET", "/Player/a$b.json", "", "a$b"},
        {"GET", "/Player/a%23b.json", "", "a#b"},
        {"GET", "/Player//x.json", "", "empty key"},
        {"GET", "/Player/" + std::string(769, 'k') + ".json", "", "769 bytes"},
        {"GET", deep + ".json", "", "32 levels"},
        {"GET", "/Player/%zz.json", "", "percent"},
        {"PUT", "/Player/a.json", "{not json", "not JSON"},
        {"PUT", "/Player/a.json", R"({"b.c":1})", "b.c"},
        {"PUT", "/a.json", deepValue, "levels"},
        {"PUT", "/a.json", R"("nul\u0000")", "U+0000"},
        {"PUT", "/.json", "5", "root"},
        {"PATCH", "/a.json", "[1]", "object"},
        {"PATCH", "/a.json", R"({"b":1,"b/c":2})", "one inside the other"},
        {"PATCH", "/a.json", R"({"b/":1})", "empty key"},
        {"GET", "/a.json?orderBy=Score", "", "orderBy"},
        {"GET", "/a.json?orderBy=\"Score\"&limitToLast=0", "", "limitToLast"},
        {"GET", "/a.json?orderBy=\"Score\"&limitToLast=x", "", "limitToLast"},
        {"GET", "/a.json?orderBy=\"Score\"&limitToLast=2&limitToFirst=2", "", "together"},
        {"GET", "/a.json?orderBy=\"Score\"&equalTo=1&startAt=1", "", "equalTo"},
        {"GET", "/a.json?orderBy=\"$key\"&startAt=1", "", "texts"},
        {"GET", "/a.json?limitToLast=2", "", "need orderBy"},
        {"GET", "/a.json?orderBy=\"Score\"&startAt=nope", "", "startAt"},
        {"GET", "/a.json?shallow=yes", "", "shallow"},
        {"GET", "/a.json?colour=blue", "", "colour"},
    };
    for (const auto& refusal : refusals) {
        // The target is cut to 80 characters so that the 769-byte key doesn't flood the failure
        // message.
        SCOPED_TRACE(refusal.method + " " + refusal.target.substr(0, 80));
        Answer answer = request(refusal.method, server.url(refusal.target), refusal.body);
        EXPECT_EQ(answer.status, 400) << answer.body;
        // A missing error field reads as empty text, in which no named part can be found, so it
        // fails here as well.
        EXPECT_NE(answer.json().value("error", std::string()).find(refusal.named), std::string::npos) << answer.body;
    }
    // Nothing of the refused writes reached the tree.
    EXPECT_EQ(request("GET", server.url("/.json")).json(), json());
}

TEST(TreeProtocol, ABodyOverSixteenMegabytesIsRefusedFromItsLength) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    // 16 * 1024 * 1024 is 16777216 letters; the two quotes make the 16777218 bytes the error must
    // name.
    std::string body = "\"" + std::string(16 * 1024 * 1024, 'x') + "\"";
    Answer answer = request("PUT", server.url("/big.json"), body);
    EXPECT_EQ(answer.status, 413);
    EXPECT_NE(answer.body.find("16777218 bytes"), std::string::npos) << answer.body;
    EXPECT_EQ(request("GET", server.url("/big.json")).json(), json());
}

TEST(TreeProtocol, AWriteOverTheSizeOrNodeLimitIsRefusedNamingIt) {
    server::app::ServerSettings settings;
    // Limits this small let short bodies cross them one at a time: the rows about nodes stay well
    // under 200 bytes, and the long text is a single node.
    settings.maxWriteBytes = 200;
    settings.maxWriteNodes = 4;
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase(), settings);
    struct Case {
        std::string method;
        std::string body;
        long status;
        std::string named;
    };
    // A record counts as a node along with everything in it: the first row is the root, a, b and
    // c, and adding d makes five. A PATCH sums its updates: x, y and z are three, w and v two,
    // each within the limit alone but five together. The last row is 200 letters and two quotes,
    // 202 bytes.
    const std::vector<Case> cases = {
        {"PUT", R"({"a":{"b":1},"c":2})", 200, ""},  // four nodes
        {"PUT", R"({"a":{"b":1,"d":3},"c":2})", 413, "4 nodes"},
        {"PATCH", R"({"x/y":{"z":1},"w":2})", 200, ""},  // two and one
        {"PATCH", R"({"x":{"y":{"z":1}},"w":{"v":2}})", 413, "4 nodes"},
        {"PUT", "\"" + std::string(200, 'x') + "\"", 413, "the 200"},
    };
    for (const auto& c : cases) {
        Answer answer = request(c.method, server.url("/Big.json"), c.body);
        EXPECT_EQ(answer.status, c.status) << c.body;
        // Accepted rows name nothing, and the empty name ends the check before an error is looked
        // for.
        EXPECT_TRUE(c.named.empty() || answer.json().value("error", "").find(c.named) != std::string::npos)
            << answer.body;
    }
    // The first PUT and the first PATCH are both here. The refused rows left no trace: there is no
    // d, and w is still 2 and not a record.
    EXPECT_EQ(request("GET", server.url("/Big.json")).json(),
              json::parse(R"({"a":{"b":1},"c":2,"x":{"y":{"z":1}},"w":2})"));
}

}  // namespace
