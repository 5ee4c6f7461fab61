// Ordered queries: what the index answers must be what ordering the whole node answers, in
// the game's own order, for every kind of field value and every parameter.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestKit.h"
#include "platform/tree/TreeQueryParams.h"
#include "platform/tree/TreeValue.h"
#include "server/tree/TreeRequest.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;
using platform::TreeValue;

namespace {

// Scores of every kind, ties, children without a score, and integer-like keys.
const char* const board = R"({
  "ann": {"Score": 10, "Name": "Ann"},
  "bob": {"Score": 10.5},
  "cat": {"Score": 2},
  "dan": {"Score": -4},
  "eve": {"Score": "text"},
  "fay": {"Score": true},
  "gus": {"Score": {"deep": 1}},
  "hal": {"Name": "no score"},
  "ivy": {"Score": 10},
  "7":   {"Score": 10},
  "12":  {"Score": 2.0},
  "joe": {"Score": false},
  "kim": 5
})";

TreeValue expectedFor(const std::string& target, const TreeValue& node) {
    server::http::Request request{boost::beast::http::verb::get, target, 11};
    auto parsed = server::tree::parseTreeRequest(request);
    EXPECT_TRUE(std::holds_alternative<server::tree::TreeRequest>(parsed)) << target;
    return std::get<server::tree::TreeRequest>(parsed).query.evaluate(node);
}

TEST(TreeQuery, EveryQueryAnswersTheChildrenTheOrderingChooses) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    ASSERT_EQ(request("PUT", server.url("/Board.json"), board).status, 200);
    const TreeValue node = *TreeValue::parseJson(board);
    const std::vector<std::string> queries = {
        R"(orderBy="Score"&limitToLast=5)",
        R"(orderBy="Score"&limitToLast=1)",
        R"(orderBy="Score"&limitToLast=13)",
        R"(orderBy="Score"&limitToLast=40)",
        R"(orderBy="Score"&limitToFirst=3)",
        R"(orderBy="Score"&limitToFirst=20)",
        R"(orderBy="Score"&startAt=2&limitToFirst=3)",
        R"(orderBy="Score"&startAt=2&endAt=10&limitToLast=2)",
        R"(orderBy="Score"&equalTo=10&limitToFirst=5)",
        R"(orderBy="Score"&equalTo=10)",
        R"(orderBy="Score"&startAt="a"&limitToLast=3)",
        R"(orderBy="Score"&endAt=false&limitToLast=3)",
        R"(orderBy="Score"&startAt=null&limitToFirst=2)",
        R"(orderBy="Name"&limitToLast=2)",
        R"(orderBy="Missing"&limitToLast=2)",
        R"(orderBy="Score/deep"&limitToLast=2)",
        R"(orderBy="$key"&limitToFirst=3)",
        R"(orderBy="$key"&startAt="c"&endAt="hal")",
        R"(orderBy="$value"&limitToLast=2)",
    };
    for (const auto& query : queries) {
        SCOPED_TRACE(query);
        Answer answer = request("GET", server.url("/Board.json?" + query));
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.json(), expectedFor("/Board.json?" + query, node).toJson());
    }
    // Shallow: only the keys of the chosen children, as the game counts a rank.
    for (const std::string query :
         {R"(orderBy="Score"&startAt=3&shallow=true)", R"(orderBy="Score"&startAt=2&endAt=10&shallow=true)",
          R"(orderBy="Score"&limitToLast=3&shallow=true)"}) {
        SCOPED_TRACE(query);
        TreeValue chosen = expectedFor("/Board.json?" + query, node);
        TreeValue::Children keys;
        for (const auto& [key, unused] : chosen.children()) keys.emplace(key, TreeValue(true));
        EXPECT_EQ(request("GET", server.url("/Board.json?" + query)).json(), TreeValue::record(keys).toJson());
    }
    // The last five by score are the game's own choice too.
    platform::TreeQueryParams game{{"Board"}, "Score", 5};
    TreeValue root = TreeValue::record({{"Board", node}});
    EXPECT_EQ(request("GET", server.url(R"(/Board.json?orderBy="Score"&limitToLast=5)")).json(),
              game.evaluate(root).value().toJson());

    // Shallow with a query keeps the query's choice and gives only the keys: the count of
    // scores from 10 up (ann, ivy, 7, bob, and the texts and records that order after numbers).
    Answer keys = request("GET", server.url(R"(/Board.json?orderBy="Score"&startAt=10&shallow=true)"));
    ASSERT_EQ(keys.status, 200) << keys.body;
    EXPECT_EQ(keys.json(), json::parse(R"({"7":true,"ann":true,"bob":true,"eve":true,"gus":true,"ivy":true})"));
}

server::app::ServerSettings nothingKept() {
    server::app::ServerSettings settings;
    settings.queryCacheEntries = 0;
    return settings;
}

// The second server keeps the answers it gave; each write on the first is committed before
// it is answered, so the very next read or query on the second must already see it. The
// first keeps nothing: its reads are the database's.
TEST(TreeQuery, AnAnswerKeptOnOneServerNeverHidesAWriteMadeOnAnother) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    TestServer writer(database, nothingKept());
    TestServer reader(database);
    ASSERT_EQ(request("PUT", writer.url("/Board.json"), board).status, 200);
    const std::vector<std::string> queries = {R"(orderBy="Score"&limitToLast=3)",
                                              R"(orderBy="Score"&limitToFirst=2&shallow=true)",
                                              R"(orderBy="Score"&startAt=3&endAt=20)"};
    struct Write {
        const char* method;
        const char* path;
        std::string body;  // "#" stands for a score of the round
    };
    const std::vector<Write> writes = {
        {"PUT", "/Board/dan/Score.json", "#"},
        {"DELETE", "/Board/bob/Score.json", ""},
        {"PATCH", "/Board.json", R"({"cat/Score":#})"},
        {"PUT", "/Board/zed.json", R"({"Score":#})"},
        {"DELETE", "/Board/ivy.json", ""},
        {"PUT", "/Board.json", board},
    };
    const double hitsBefore = metricOf(reader, "lumapip_query_cache_hits_total");
    for (int round = 0; round < 3; ++round) {
        for (const Write& write : writes) {
            std::string body = write.body;
            if (auto at = body.find('#'); at != std::string::npos) body.replace(at, 1, std::to_string(round * 7 - 4));
            ASSERT_EQ(request(write.method, writer.url(write.path), body).status, 200);
            const TreeValue node = *TreeValue::parseJson(request("GET", writer.url("/Board.json")).body);
            for (const std::string& query : queries) {
                TreeValue expected = expectedFor("/Board.json?" + query, node);
                if (query.find("shallow") != std::string::npos) {
                    TreeValue::Children keys;
                    for (const auto& [key, unused] : expected.children()) keys.emplace(key, TreeValue(true));
                    expected = TreeValue::record(std::move(keys));
                }
                // Asked twice: the second may come from the kept answer.
                for (int ask = 0; ask < 2; ++ask)
                    EXPECT_EQ(request("GET", reader.url("/Board.json?" + query)).json(), expected.toJson())
                        << query << " after " << write.method << " " << write.path << " in round " << round;
            }
            for (const char* read :
                 {"/Board.json", "/Board.json?shallow=true", "/Board/dan.json", "/Board/cat/Score.json"})
                for (int ask = 0; ask < 2; ++ask)
                    EXPECT_EQ(request("GET", reader.url(read)).body, request("GET", writer.url(read)).body)
                        << read << " after " << write.method << " " << write.path << " in round " << round;
        }
    }
    EXPECT_GT(metricOf(reader, "lumapip_query_cache_hits_total"), hitsBefore);
    EXPECT_GT(metricOf(reader, "lumapip_query_cache_entries"), 0);
}

// Writes on one server while readers on another read the same place: each read shows at least
// the last write answered before the read began (and so never goes back), whether the answer
// was kept or read, however the reads and the writes' commits fall against each other.
TEST(TreeQuery, AReadOnAnotherServerShowsEveryWriteAnsweredBeforeItBegan) {
    const std::string database = testsupport::PostgresCluster::shared().freshDatabase();
    TestServer writer(database);
    TestServer reader(database);
    ASSERT_EQ(request("PUT", writer.url("/Counter.json"), R"({"n":0,"still":"here"})").status, 200);
    constexpr int writes = 300;
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::thread writing([&] {
        for (int n = 1; n <= writes; ++n) {
            const long status = request("PUT", writer.url("/Counter/n.json"), std::to_string(n)).status;
            EXPECT_EQ(status, 200);
            if (status != 200) break;
            answered = n;
        }
        done = true;
    });
    struct Read {
        const char* path;
        std::function<int(const json&)> count;
    };
    const std::vector<Read> reads = {
        {"/Counter.json", [](const json& value) { return value.at("n").get<int>(); }},
        {"/Counter/n.json", [](const json& value) { return value.get<int>(); }},
        {R"(/Counter.json?orderBy="$value"&limitToLast=2)", [](const json& value) { return value.at("n").get<int>(); }},
    };
    std::vector<std::thread> readers;
    std::atomic<int> stale{0};
    for (int thread = 0; thread < 4; ++thread)
        readers.emplace_back([&, thread] {
            for (int turn = 0; !done; ++turn) {
                const Read& read = reads[static_cast<std::size_t>(turn + thread) % reads.size()];
                const int before = answered;
                const json value = request("GET", reader.url(read.path)).json();
                const int count = read.count(value);
                if (count < before) {
                    ++stale;
                    ADD_FAILURE() << read.path << " showed " << count << " after " << before << " was answered";
                }
            }
        });
    writing.join();
    for (auto& thread : readers) thread.join();
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(request("GET", reader.url("/Counter.json")).json(), json::parse(R"({"n":300,"still":"here"})"));
}

TEST(TreeQuery, TheIndexFollowsWritesBelowTheChildren) {
    TestServer server(testsupport::PostgresCluster::shared().freshDatabase());
    ASSERT_EQ(request("PUT", server.url("/Board.json"), board).status, 200);
    // Raising, removing and replacing scores, and a child turned into a text.
    ASSERT_EQ(request("PUT", server.url("/Board/dan/Score.json"), "99").status, 200);
    ASSERT_EQ(request("DELETE", server.url("/Board/bob/Score.json")).status, 200);
    ASSERT_EQ(request("PATCH", server.url("/Board.json"), R"({"cat/Score":100,"ann":"gone"})").status, 200);
    TreeValue node = *TreeValue::parseJson(request("GET", server.url("/Board.json")).body);
    for (const std::string query : {R"(orderBy="Score"&limitToLast=3)", R"(orderBy="Score"&limitToFirst=4)"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(request("GET", server.url("/Board.json?" + query)).json(),
                  expectedFor("/Board.json?" + query, node).toJson());
    }
    EXPECT_EQ(request("GET", server.url(R"(/Board.json?orderBy="Score"&endAt=1000&limitToLast=2)")).json(),
              json::parse(R"({"cat":{"Score":100},"dan":{"Score":99}})"));
}

}  // namespace
