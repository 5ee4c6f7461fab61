// Merging updates: each rule's join, the update's wire form, and a player's wins from two
// devices, online and offline, delivered late, reordered and twice, ending in the same tree on
// both clients: the highest level, every star, and a leaderboard entry equal to the record.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/tree/TreeMerge.h"
#include "tests/platform/tree/TreeClientFixture.h"

using namespace platform;

namespace {

// Checks joining at three depths: single values through joinTreeValues, whole updates through
// resolveTreeMerge and their JSON form, and then the stored tree behind the embedded and the
// networked client. For the two-device test each Win becomes updates in winUpdates; online wins
// are merged and settled one at a time, offline ones go through deliverOffline afterwards. The
// stored JSON is then compared with a join computed from the plain list of wins. The order of
// delivery is recorded along the way, because the score is simply replaced and so depends on which
// win arrives last.
TreeMergeChange change(TreeMergeRule rule, TreeValue value, std::vector<std::string> by = {}) {
    return TreeMergeChange{{"n"}, rule, std::move(value), {}, std::move(by)};
}

TEST(TreeMergeRules, EachRuleJoinsTheStoredValueAndTheOfferedOneWhateverTheirOrder) {
    const TreeValue worse = TreeValue::record({{"score", 90}, {"moves", 14}, {"seconds", 30}});
    const TreeValue better = TreeValue::record({{"score", 90}, {"moves", 12}, {"seconds", 40}});
    // Fields are compared in this order, and a leading minus means that less is better: the scores
    // tie at 90, so 12 moves beat 14, and the 40 seconds against 30 no longer count.
    const std::vector<std::string> by = {"score", "-moves", "-seconds"};
    struct Case {
        const char* name;
        TreeMergeRule rule;
        TreeValue a, b, joined;
        std::vector<std::string> by;
    } cases[] = {
        {"higher number", TreeMergeRule::Highest, 3, 5, 5, {}},
        {"equal numbers", TreeMergeRule::Highest, 2, 2, 2, {}},
        {"integer and double", TreeMergeRule::Highest, 2, 2.5, 2.5, {}},
        {"stars place by place", TreeMergeRule::Stars, "111|||||||", "|1|1||||||", "1111||||||", {}},
        {"a digit over a bar", TreeMergeRule::Stars, "|||2||||||", "|||1||||||", "|||2||||||", {}},
        {"a longer string keeps its tail", TreeMergeRule::Stars, "1|", "|1||1", "11||1", {}},
        {"fewer moves on an equal score", TreeMergeRule::Better, worse, better, better, by},
    };
    // Each pair is joined with either side as the stored one, since two devices may arrive in any
    // order. The third check offers the join to itself, as a write sent again would.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joinTreeValues(change(c.rule, c.b, c.by), c.a), c.joined);
        EXPECT_EQ(joinTreeValues(change(c.rule, c.a, c.by), c.b), c.joined);
        EXPECT_EQ(joinTreeValues(change(c.rule, c.joined, c.by), c.joined), c.joined);  // sent twice
    }
    // A stored value that does not suit the rule is replaced.
    EXPECT_EQ(joinTreeValues(change(TreeMergeRule::Highest, 4), "four"), 4);
    // Nothing is stored here, so the offered text is taken as it is, without being padded to any
    // length.
    EXPECT_EQ(joinTreeValues(change(TreeMergeRule::Stars, "1|"), TreeValue()), "1|");
}

TEST(TreeMergeRules, CopiesTakeTheUpdatesOwnResultAndUnchangedNodesAreNotWritten) {
    TreeValue tree = TreeValue::record({{"p", TreeValue::record({{"Level", 5}, {"Score", 300}})},
                                        {"e", TreeValue::record({{"Level", 5}, {"Score", 300}})}});
    // Level 2 is offered against a stored 5, so the join is 5. The copy under "e" must take that 5
    // and not the offered 2; both places already hold 5, so neither level appears among the
    // writes. The score is replaced whatever was stored, so 40 goes to both places over 300.
    const TreeMergeUpdate win = {
        {{"p", "Level"}, TreeMergeRule::Highest, 2, {}, {}},
        {{"e", "Level"}, TreeMergeRule::SameAs, {}, {"p", "Level"}, {}},
        {{"p", "Score"}, TreeMergeRule::Replace, 40, {}, {}},
        {{"e", "Score"}, TreeMergeRule::SameAs, {}, {"p", "Score"}, {}},
    };
    const TreeWrites writes = resolveTreeMerge({}, win, [&](const TreePath& at) { return tree.at(at); });
    EXPECT_EQ(writes, (TreeWrites{{{"p", "Score"}, 40}, {{"e", "Score"}, 40}}));
}

TEST(TreeMergeRules, WireFormRoundTripsAndNamesWhatIsWrong) {
    const TreeMergeUpdate update = {
        {{"a", "b"}, TreeMergeRule::Highest, 3, {}, {}},
        {{"c"}, TreeMergeRule::SameAs, {}, {"a", "b"}, {}},
        {{"d"}, TreeMergeRule::Better, TreeValue::record({{"score", 1}}), {}, {"score", "-moves"}},
        {{"e"}, TreeMergeRule::Replace, "text", {}, {}},
    };
    // The result holds either the update or a text saying what is wrong; the assertion below
    // prints that text when parsing failed.
    auto back = treeMergeUpdateFromJson(treeMergeUpdateJson(update));
    ASSERT_TRUE(std::holds_alternative<TreeMergeUpdate>(back)) << std::get<std::string>(back);
    // Both sides are sorted by path, so that the test does not depend on the order in which the
    // wire form hands the changes back.
    auto sorted = [](TreeMergeUpdate u) {
        std::sort(u.begin(), u.end(), [](const auto& x, const auto& y) { return x.path < y.path; });
        return u;
    };
    EXPECT_EQ(sorted(std::get<TreeMergeUpdate>(back)), sorted(update));

    // In turn: an unknown rule, a text where a number is needed, no value at all, a source path
    // with a reserved character, a comparison without its list of fields, and a field that does
    // not belong there.
    for (const char* bad :
         {R"({".merge": "biggest", ".value": 1})", R"({".merge": "highest", ".value": "3"})",
          R"({".merge": "highest"})", R"({".merge": "sameAs", ".from": "a/$b"})",
          R"({".merge": "better", ".value": {"score": 1}})", R"({".merge": "highest", ".value": 1, ".extra": 2})"}) {
        SCOPED_TRACE(bad);
        // Each text is well-formed JSON, so the refusal has to come from reading the change, not
        // from the JSON parser.
        auto parsed = treeMergeChangeFromJson({"x"}, nlohmann::json::parse(bad));
        EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
    }
}

// ---- two devices of one player

struct Win {
    char device;   // 'A' or 'B'
    bool offline;  // made while the device cannot reach the tree: delivered at the end
    // From 1 to 10, because level - 1 is used as a place in a string of ten stars.
    int level;
    int score;
};

// The writes one win makes, as the game makes them: the score (the latest), the level (the
// highest), both copied into the leaderboard entry, and the level's star mark.
std::vector<TreeMergeUpdate> winUpdates(const Win& win) {
    const TreePath record = {"Player", "ada", "NoTimeLimitMode"};
    const TreePath entry = {"LeaderBoard", "NoTimeLimitMode", "ada"};
    // The path is taken by value, so record and entry stay as they are and can be extended again
    // for the next field.
    auto at = [](TreePath path, const char* field) {
        path.emplace_back(field);
        return path;
    };
    // A win carries only its own star: level 4 gives "|||1||||||". The stars of other levels come
    // from the join with what is stored.
    std::string stars(10, '|');
    stars[static_cast<std::size_t>(win.level - 1)] = '1';
    // A copy travels in the same update as its source, so that it takes the joined result. Split
    // apart, the entry could no longer be resolved from the record's new value in one step.
    return {
        {{at(record, "Score"), TreeMergeRule::Replace, win.score, {}, {}},
         {at(entry, "Score"), TreeMergeRule::SameAs, {}, at(record, "Score"), {}}},
        {{at(record, "Level"), TreeMergeRule::Highest, win.level, {}, {}},
         {at(entry, "Level"), TreeMergeRule::SameAs, {}, at(record, "Level"), {}}},
        {{at(record, "StarStatus"), TreeMergeRule::Stars, stars, {}, {}}},
    };
}

struct Interleaving {
    const char* name;
    // Online wins are sent in this order. Offline ones keep this order within their device, but
    // arrive after every online win.
    std::vector<Win> wins;
    bool offlineTwice;  // the offline device's writes are delivered again (an answer was lost)
    bool offlineFirst;  // the offline devices come back B before A
};

class TreeMergeTest : public treetest::TreeClientTest {
protected:
    /// A device that cannot reach the tree keeps its writes: for the networked client, in the
    /// outbox of a client of a server that is not there, opened again on the real one later.
    void deliverOffline(char device, const std::vector<Win>& wins, bool twice) {
        std::vector<TreeMergeUpdate> updates;
        for (const Win& win : wins)
            if (win.device == device && win.offline)
                for (auto& update : winUpdates(win)) updates.push_back(update);
        if (updates.empty()) return;
        // With the embedded store there is no connection to cut, so being offline means only that
        // the updates are merged late. A second round repeats the whole batch: level 2 then comes
        // again after level 5 and must not lower it.
        if (store) {
            for (int round = 0; round < (twice ? 2 : 1); ++round)
                for (const auto& update : updates) database->root().mergeUpdate(update);
            settle();
            return;
        }
        // The counter gives each delivery its own files, so no case reopens an earlier outbox, and
        // copy_file, which fails on an existing target, finds a free name.
        const std::string name = device + std::to_string(++deliveries_);
        const auto outbox = folder.path() / ("offline-" + name + ".dat");
        {
            // The scope closes this client before its outbox is copied and opened again. The queue
            // is declared first so that it outlives the client using it.
            engine::MainThreadQueue away;
            platform::NetworkedTreeDatabase cut("http://127.0.0.1:9", outbox, platform::NetworkedTreeAuth{}, away, log);
            for (const auto& update : updates) cut.root().mergeUpdate(update);
            // Waits about 2.5 seconds at most for the client to become idle; running out of time
            // is not itself a failure.
            for (int round = 0; round < 500 && !cut.idle(); ++round)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            away.runPending();
        }
        // The copy must be made before anything is delivered. A confirmed write leaves the outbox,
        // whereas the copy still holds all of them as waiting, just as if the answers had been
        // lost.
        const auto copy = folder.path() / ("offline-copy-" + name + ".dat");
        std::filesystem::copy_file(outbox, copy);
        for (const auto& file : twice ? std::vector{outbox, copy} : std::vector{outbox}) {
            engine::MainThreadQueue back;
            platform::NetworkedTreeDatabase healed(server->base(), file, platform::NetworkedTreeAuth{}, back, log);
            // The queue is local, so this loop has to run its work itself. It stops after about
            // five seconds even if the client has not finished; the comparisons in the test then
            // show what is absent.
            for (int round = 0; round < 1000 && !(healed.idle() && healed.reachable()); ++round) {
                back.runPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The loop can end without running work that was queued after its last turn.
            back.runPending();
        }
    }

private:
    int deliveries_ = 0;
};

TEST_P(TreeMergeTest, EveryInterleavingEndsInTheJoinOfAllWins) {
    // In the last case B delivers levels 2 and 9, then A levels 6 and 1. The result is level 9,
    // stars "11|||1||1|" and score 20, from A's last win.
    const Interleaving cases[] = {
        {"both online, lower level last", {{'A', false, 4, 200}, {'B', false, 2, 60}}, false, false},
        {"A cut off while B wins 1 to 3",
         {{'A', true, 2, 80}, {'B', false, 1, 30}, {'B', false, 2, 70}, {'B', false, 3, 110}},
         false,
         false},
        {"A cut off, its win delivered twice",
         {{'B', false, 3, 110}, {'A', true, 2, 80}, {'A', true, 5, 150}},
         true,
         false},
        {"both cut off, B back first",
         {{'A', true, 6, 240}, {'B', true, 2, 50}, {'A', true, 1, 20}, {'B', true, 9, 310}},
         true,
         true},
    };
    for (const Interleaving& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a player holding a level won long ago.
        writeElsewhere("Player/ada", R"({"NoTimeLimitMode":{"Level":1,"Score":5,"StarStatus":"1|||||||||"}})");
        // No win writes Name, so it shows at the end that merging leaves the entry's other fields
        // alone.
        writeElsewhere("LeaderBoard/NoTimeLimitMode/ada", R"({"Level":1,"Score":5,"Name":"Ada"})");
        auto& deviceB = otherClient();
        std::vector<Win> delivered;
        for (const Win& win : c.wins) {
            if (win.offline) continue;
            auto& client = win.device == 'A' ? *database : deviceB;
            for (auto& update : winUpdates(win)) client.root().mergeUpdate(update);
            delivered.push_back(win);
            settle();  // the server orders the two devices' wins as they come
        }
        for (char device : c.offlineFirst ? std::string("BA") : std::string("AB")) {
            deliverOffline(device, c.wins, c.offlineTwice);
            for (const Win& win : c.wins)
                if (win.device == device && win.offline) delivered.push_back(win);
        }
        // No win scores 5, so while the score is still 5 none of them has reached the store.
        settleUntil([&] { return storedJson("Player/ada/NoTimeLimitMode/Score") != "5"; });

        // The expected join starts from the level and star the player already held.
        int highest = 1;
        std::string stars = "1|||||||||";
        for (const Win& win : c.wins) {
            highest = std::max(highest, win.level);
            stars[static_cast<std::size_t>(win.level - 1)] = '1';
        }
        const int latest = delivered.back().score;
        const auto record = nlohmann::json::parse(storedJson("Player/ada/NoTimeLimitMode"));
        const auto entry = nlohmann::json::parse(storedJson("LeaderBoard/NoTimeLimitMode/ada"));
        EXPECT_EQ(record["Level"], highest);
        EXPECT_EQ(record["StarStatus"], stars);
        EXPECT_EQ(record["Score"], latest);
        EXPECT_EQ(entry["Level"], record["Level"]);
        EXPECT_EQ(entry["Score"], record["Score"]);
        EXPECT_EQ(entry["Name"], "Ada");
    }
}

// Offers one entry four times with equal scores. Fewer moves win despite more seconds, equal moves
// are decided by seconds, and 16 moves lose despite only 10 seconds. The record is kept or
// replaced whole: fields of two offers are never mixed.
TEST_P(TreeMergeTest, ABetterEntryStaysAndAWorseOneChangesNothing) {
    auto day = database->reference("Best").child("2027-01-04").child("NoTimeLimit");
    const std::vector<std::string> by = {"score", "-moves", "-seconds"};
    auto offer = [&](int moves, int seconds) {
        day.mergeUpdate({{{"ada"},
                          TreeMergeRule::Better,
                          TreeValue::record({{"score", 100}, {"moves", moves}, {"seconds", seconds}}),
                          {},
                          by}});
        settle();
        return storedJson("Best/2027-01-04/NoTimeLimit/ada");
    };
    EXPECT_EQ(offer(14, 30), R"({"moves":14,"score":100,"seconds":30})");
    EXPECT_EQ(offer(12, 50), R"({"moves":12,"score":100,"seconds":50})");
    EXPECT_EQ(offer(12, 60), R"({"moves":12,"score":100,"seconds":50})");
    EXPECT_EQ(offer(16, 10), R"({"moves":12,"score":100,"seconds":50})");
}

INSTANTIATE_TEST_SUITE_P(BothClients, TreeMergeTest,
                         ::testing::Values(treetest::TreeClient::Embedded, treetest::TreeClient::Networked),
                         treetest::clientName);

}  // namespace
