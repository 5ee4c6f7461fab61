// The tree's interface, the same for every client: read-your-writes, value listeners on
// ordered and limited queries, counts, transactions, and deliveries only through the
// main-thread queue. Each test runs on the embedded client and on the networked one against
// a real server.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/platform/tree/TreeClientFixture.h"

using namespace platform;

namespace {

// Runs one set of checks against both tree clients, so that behaviour a game may rely on stays the
// same whichever client is behind the interface. A test acts through the database under test,
// sometimes with a second client or an outside writer, and then calls settle, which runs the
// queued deliveries. Callbacks write into locals of the test, so a result is looked at only after
// settling. The expected values lean on ordering by score, on the limit of a query and on what the
// node held when a transaction committed.
class TreeInterfaceTest : public treetest::TreeClientTest {
protected:
    // The shared helper is given this fixture's settle, so the same read works for the embedded
    // store and for a server that answers later.
    ReadResult readOnce(const TreeRef& ref) {
        return treetest::readOnce(ref, probe, [&] { settle(); });
    }

    TreeRef board() const { return database->root().child("LeaderBoard").child("NoTimeLimitMode"); }

    // Replaces the whole child, so an earlier rename is lost when the same id is put again. The id
    // goes into the JSON text unescaped and must hold no quotes or backslashes. The doubled braces
    // are how fmt writes a literal brace.
    void putScore(const std::string& id, int score) {
        board().child(id).setRawJson(
            fmt::format(R"({{"Name":"{}","PicUrl":"","Level":1,"Rank":0,"Score":{}}})", id, score));
    }
};

// Keeps the order in which the snapshot lists its children, which is what the ordering checks
// compare. A child without an integer score shows up as -1 instead of vanishing, so the length
// still matches the number of children.
std::vector<int> scoresOf(const DataSnapshot& snapshot) {
    std::vector<int> scores;
    for (const auto& child : snapshot.children()) scores.push_back(child.child("Score").asInt32().value_or(-1));
    return scores;
}

TEST_P(TreeInterfaceTest, ReadsSeeTheClientsOwnWritesAtOnce) {
    auto mode = database->root().child("Player").child("id1").child("NoTimeLimitMode");
    mode.setRawJson(R"({"Email":"e@x","StarStatus":"||||||||||","Name":"Ann","Level":0,"Score":0})");
    // Lands inside the node written just above, which set the score to 0. Reading 120 below
    // therefore shows that both writes were applied, and in this order.
    mode.child("Score").setValue(120);

    // No flush: the read is issued right after the writes, before they are necessarily saved.
    auto result = readOnce(database->root().child("Player").child("id1"));
    ASSERT_FALSE(result.faulted);
    ASSERT_TRUE(result.completed);
    EXPECT_EQ(result.snapshot.key(), "id1");
    EXPECT_EQ(result.snapshot.childCount(), 1u);
    EXPECT_EQ(result.snapshot.child("NoTimeLimitMode").child("Score").asInt32(), 120);
    EXPECT_EQ(result.snapshot.child("NoTimeLimitMode").child("StarStatus").asText(), "||||||||||");

    // Another client of the same tree sees them too; a missing node completes without value.
    bool seen = false;
    // This client has a queue of its own. openClient registered it with the fixture, so the settle
    // below runs that queue too; running only the main one would leave the callback waiting.
    otherClient()
        .reference("Player")
        .child("id1")
        .child("NoTimeLimitMode")
        .child("Name")
        .getValueOnce([&](const ReadResult& r) { seen = r.completed && r.snapshot.asText() == "Ann"; });
    settle();
    EXPECT_TRUE(seen);

    auto missing = readOnce(database->reference("Nobody"));
    EXPECT_TRUE(missing.completed);
    EXPECT_FALSE(missing.snapshot.exists());
    EXPECT_EQ(missing.snapshot.childCount(), 0u);
}

TEST_P(TreeInterfaceTest, ListenerHearsEachChangeOfItsResultInOrder) {
    for (auto [id, score] : {std::pair{"p1", 30}, {"p2", 10}, {"p3", 20}}) putScore(id, score);
    // A sibling of the board with a score above all others: if the query looked beyond its own
    // node, 999 would appear in the results.
    database->root().child("LeaderBoard").child("TimeLimitMode").child("q1").child("Score").setValue(999);

    std::vector<DataSnapshot> events;
    auto listener = board().orderByChild("Score").limitToLast(2).addValueListener([&](const ValueEvent& e) {
        probe.expectDelivered();
        EXPECT_FALSE(e.error);
        events.push_back(e.snapshot);
    });
    EXPECT_TRUE(events.empty()) << "the first call waits for the main thread's queue too";
    settle();
    ASSERT_EQ(events.size(), 1u);
    // Of 10, 20 and 30 the last two are kept, still in ascending order, so the best score comes
    // last.
    EXPECT_EQ(scoresOf(events.back()), (std::vector<int>{20, 30}));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<int> expected;  // empty: no call
    };
    // The steps build on each other, so their order matters. p3 rises to 35 beside p1 with 30,
    // while p2 stays below at 10 and then 11. p4 with 50 pushes p1 out, giving 35 and 50, and
    // removing p4 brings p1 back, giving 30 and 35. The last step writes the 30 that p1 already
    // has, so no call is due.
    const Step steps[] = {
        {"a listed score rises", [&] { board().child("p3").child("Score").setValue(35); }, {30, 35}},
        {"an unlisted player renames", [&] { board().child("p2").child("Name").setValue("Zed"); }, {}},
        {"an unlisted score stays below", [&] { board().child("p2").child("Score").setValue(11); }, {}},
        {"another mode changes", [&] { database->root().child("LeaderBoard").child("TimeLimitMode").setValue(1); }, {}},
        {"a listed player renames", [&] { board().child("p1").child("Name").setValue("Bo"); }, {30, 35}},
        {"a new best player", [&] { putScore("p4", 50); }, {35, 50}},
        {"a listed player leaves", [&] { board().child("p4").setValue(nullptr); }, {30, 35}},
        {"the same value again", [&] { board().child("p1").child("Score").setValue(30); }, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        std::size_t before = events.size();
        step.change();
        // A silent step gets one full settle, as there is no event to wait for. A step with a
        // result may wait longer for a slow delivery, and must then have brought exactly one
        // event, not two.
        if (step.expected.empty()) {
            settle();
            EXPECT_EQ(events.size(), before);
        } else {
            settleUntil([&] { return events.size() > before; });
            ASSERT_EQ(events.size(), before + 1);
            EXPECT_EQ(scoresOf(events.back()), step.expected);
        }
    }
    // The scores were the same before and after this rename, so only the name proves that the
    // event carried the new data. It also survived p1 dropping out of the list and returning.
    EXPECT_EQ(events.back().child("p1").child("Name").asText(), "Bo");

    // A change queued before the listener ends is not delivered after it ended.
    std::size_t before = events.size();
    // Left attached, the listener would be due an event, since 99 moves the result from 30 and 35
    // to 35 and 99. Detaching has to come before settle, which is what runs the queue.
    board().child("p1").child("Score").setValue(99);
    listener.detach();
    settle();
    EXPECT_EQ(events.size(), before);
}

TEST_P(TreeInterfaceTest, CountFromAScoreCountsEveryChildAtOrAboveItWithOrWithoutAListener) {
    for (const auto& [id, score] : std::vector<std::pair<std::string, int>>{
             {"a", 5}, {"b", 9}, {"c", 9}, {"7", 9}, {"d", 12}, {"e", 40}, {"-3", 2}})
        putScore(id, score);
    board().child("f").setRawJson(R"({"Name":"f"})");  // no score: orders first, never counted from a number
    // The optional stays empty if no answer comes or the count is refused, and an empty one never
    // equals an expected number. Settling before the return also matters because the callback
    // writes to this local by reference.
    auto countFrom = [&](int startAt) {
        std::optional<std::size_t> count;
        board().orderByChild("Score").countFrom(startAt, [&](const CountResult& result) {
            probe.expectDelivered();
            count = result.count;
        });
        settle();
        return count;
    };
    // A listener of the same order keeps an index that answers the count; both ways agree,
    // and integer keys (which order before the others) are counted at a tie too.
    const struct {
        int startAt;
        std::size_t expected;
    } cases[] = {{41, 0}, {40, 1}, {13, 1}, {12, 2}, {10, 2}, {9, 5}, {3, 6}, {0, 7}};
    // Worked through for 9: b, c and 7 tie at 9, and d and e lie above, which makes 5. From 3 the
    // child a joins for 6, and from 0 the child -3 joins for 7, while f stays out throughout.
    for (const bool withListener : {false, true}) {
        TreeListener listener;
        // The listener shows at most five children, yet counts of 6 and 7 are expected, so the
        // answer must come from the full order and not from the listener's window. The handle is
        // declared outside the inner loop to keep it attached for all the cases.
        if (withListener) listener = board().orderByChild("Score").limitToLast(5).addValueListener([](auto&) {});
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "from " << c.startAt << (withListener ? ", indexed" : ""));
            EXPECT_EQ(countFrom(c.startAt), c.expected);
        }
    }
    // The client's own write is counted at once.
    putScore("g", 100);
    // The same question gave 0 above; only the new score of 100 reaches 41.
    EXPECT_EQ(countFrom(41), 1u);

    bool refused = false;
    // The dot makes this key unacceptable. The refusal arrives through the callback as an error
    // text with no count, so a caller can tell it from a count of zero.
    database->root().child("LeaderBoard").child("a.b").orderByChild("Score").countFrom(1, [&](const CountResult& r) {
        refused = !r.count && !r.error.empty();
    });
    settle();
    EXPECT_TRUE(refused);
}

TEST_P(TreeInterfaceTest, ListenerEndsWithItsHandle) {
    int calls = 0;
    {
        // The board is still empty, and the listener nevertheless gets its first call, which is
        // the 1 expected below.
        auto listener = board().orderByChild("Score").addValueListener([&](const ValueEvent&) { ++calls; });
        settle();
        EXPECT_EQ(calls, 1);
        // The subscription has to follow the move: the next write is still heard through the new
        // handle, and it ends when that handle leaves the block, so the write of 6 goes unheard.
        TreeListener moved = std::move(listener);
        putScore("p1", 5);
        settle();
        EXPECT_EQ(calls, 2);
    }
    putScore("p1", 6);
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_P(TreeInterfaceTest, TransactionStoresOrLeavesTheValueAsItsFunctionAnswers) {
    // The stored text is compared with both the outcome's snapshot and the tree itself, so it must
    // match the tree's own JSON form. Record keys come out sorted there: the first case sets score
    // before email and expects email first.
    struct Case {
        const char* what;
        const char* initial;  // JSON, or null for a missing node
        std::function<TransactionStep(MutableData&)> function;
        bool committed;
        const char* stored;
    };
    const Case cases[] = {
        {"missing node", nullptr,
         [](MutableData& data) {
             EXPECT_TRUE(data.value().isNull());
             data.setValue(TreeValue::list({TreeValue::record({{"score", 40}, {"email", "a@x"}})}));
             return TransactionStep::Success;
         },
         true, R"([{"email":"a@x","score":40}])"},
        {"abort", R"([{"score":10}])",
         [](MutableData& data) {
             data.setValue(1);  // changed, but then aborted
             return TransactionStep::Abort;
         },
         false, R"([{"score":10}])"},
        {"success", R"([{"score":10}])",
         [](MutableData& data) {
             // This is a copy of the list, so adding to it changes nothing until setValue hands
             // the new list back.
             auto items = data.value().listItems();
             items.push_back(TreeValue::record({{"score", 25}}));
             data.setValue(TreeValue::list(items));
             return TransactionStep::Success;
         },
         true, R"([{"score":10},{"score":25}])"},
        {"success with null removes", R"([{"score":10}])",
         [](MutableData& data) {
             data.setValue(nullptr);
             return TransactionStep::Success;
         },
         true, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto leaders = database->reference("Leaders");
        // All cases share one node, so each begins by overwriting or removing what the previous
        // one left. Settling afterwards keeps that write apart from the transaction being tested.
        if (c.initial)
            leaders.setRawJson(c.initial);
        else
            leaders.setValue(nullptr);
        settle();

        int calls = 0;
        std::optional<TransactionOutcome> outcome;
        leaders.runTransaction(
            [&](MutableData& data) {
                probe.expectDelivered();
                ++calls;
                EXPECT_EQ(data.key(), "Leaders");
                return c.function(data);
            },
            [&](const TransactionOutcome& o) {
                probe.expectDelivered();
                outcome = o;
            });
        EXPECT_EQ(calls, 0) << "the function waits for the main thread's queue";
        settle();
        // Nobody else writes here, so a second run of the function would mean a conflict was seen
        // where there was none.
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->committed, c.committed);
        EXPECT_FALSE(outcome->error);
        // After an abort this is the untouched initial value, not the 1 that the function had set.
        EXPECT_EQ(outcome->snapshot.value().toJsonText(), c.stored);
        EXPECT_EQ(storedJson("Leaders"), c.stored);
    }
}

TEST_P(TreeInterfaceTest, RacedTransactionRunsItsFunctionAgainOnTheNewValue) {
    auto leaders = database->reference("Leaders");
    leaders.setRawJson(R"([{"score":10}])");
    settle();

    std::vector<std::string> seen;
    std::optional<TransactionOutcome> outcome;
    leaders.runTransaction(
        [&](MutableData& data) {
            seen.push_back(data.value().toJsonText());
            // Between this read and the commit, the rival client replaces the node.
            if (seen.size() == 1) writeElsewhere("Leaders/1", R"({"score":77})");
            auto items = data.value().listItems();
            items.push_back(TreeValue::record({{"score", 40}}));
            data.setValue(TreeValue::list(items));
            return TransactionStep::Success;
        },
        [&](const TransactionOutcome& o) { outcome = o; });
    settle();

    EXPECT_EQ(seen, (std::vector<std::string>{R"([{"score":10}])", R"([{"score":10},{"score":77}])"}));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->committed);
    // The 40 was added to the value read in the second run, so the rival's 77 is kept and not
    // overwritten by a list built from the first read.
    EXPECT_EQ(storedJson("Leaders"), R"([{"score":10},{"score":77},{"score":40}])");

    // A write elsewhere, even next door, does not count as a change of the node.
    seen.clear();
    leaders.runTransaction(
        [&](MutableData& data) {
            seen.push_back(data.value().toJsonText());
            // The name begins with the same letters as Leaders but is a different node, so a
            // comparison of paths as plain text prefixes would be put to the test here. One run is
            // expected.
            writeElsewhere("Leaderboards/x", "1");
            data.setValue(3);
            return TransactionStep::Success;
        },
        [&](const TransactionOutcome& o) { outcome = o; });
    settle();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(outcome->committed);
}

TEST_P(TreeInterfaceTest, TransactionGivesUpWhenTheNodeKeepsChanging) {
    int calls = 0;
    std::optional<TransactionOutcome> outcome;
    database->reference("Leaders").runTransaction(
        [&](MutableData& data) {
            ++calls;
            // Writing the number of the call gives the node a new value in each attempt, so each
            // commit finds it changed.
            writeElsewhere("Leaders", std::to_string(calls));
            data.setValue(-1);
            return TransactionStep::Success;
        },
        [&](const TransactionOutcome& o) { outcome = o; });
    settle();

    EXPECT_EQ(calls, TreeConnection::maxTransactionAttempts);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->committed);
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(log.contains("gave up"));
    // The node holds what the rival wrote in the last attempt, and the transaction's own -1 never
    // got in.
    EXPECT_EQ(storedJson("Leaders"), std::to_string(TreeConnection::maxTransactionAttempts));
}

// Each test above runs twice, with the client's name ending the test's name. In a build without
// the server, the fixture's SetUp skips the networked runs.
INSTANTIATE_TEST_SUITE_P(EachClient, TreeInterfaceTest,
                         ::testing::Values(treetest::TreeClient::Embedded, treetest::TreeClient::Networked),
                         treetest::clientName);

}  // namespace
