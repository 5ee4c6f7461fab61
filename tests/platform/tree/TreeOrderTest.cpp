// The orders in which the tree hands out children: by key, and by a child field in queries.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeOrderIndex.h"
#include "platform/tree/TreeQueryParams.h"
#include "platform/tree/TreeValue.h"
#include "platform/tree/TreeValueOrder.h"

using namespace platform;

namespace {

std::vector<std::string> keysOf(const DataSnapshot& snapshot) {
    std::vector<std::string> keys;
    for (const auto& child : snapshot.children()) keys.push_back(child.key());
    return keys;
}

TEST(TreeKeyOrder, IntegerKeysFirstInNumericOrderThenBytes) {
    // The expected order; every pair must compare the way their positions do.
    const std::vector<std::string> sorted = {
        "-2147483648", "-10", "-1", "0", "2", "9", "10", "2147483647",
        // not canonical 32-bit integers, so ordered as names:
        "-0", "-2147483649", "007", "1a", "2147483648", "A", "B", "LimitedMovesMode", "NoTimeLimitMode",
        "TimeLimitMode", "a", "b", "\xc3\xa9",  // é, above every ASCII byte
    };
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compareTreeKeys(sorted[i], sorted[j]), expected) << sorted[i] << " vs " << sorted[j];
        }

    // And a record hands its children out in that order, whatever order they came in.
    auto shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    TreeValue record;
    for (const auto& key : shuffled) record.setChild(key, 1);
    std::vector<std::string> handedOut;
    for (const auto& [key, value] : record.children()) handedOut.push_back(key);
    EXPECT_EQ(handedOut, sorted);
}

TEST(TreeKeyValidity, RefusesEmptyKeysAndReservedCharacters) {
    struct Case {
        std::string key;
        bool valid;
    };
    const Case cases[] = {
        {"Player", true},       {"-1", true},
        {"a b", true},          {"\xc3\xa9t\xc3\xa9", true},
        {"uid:1234_x@y", true}, {"", false},
        {"a.b", false},         {"a$b", false},
        {"a#b", false},         {"a[b", false},
        {"a]b", false},         {"a/b", false},
        {"/", false},           {std::string("a\0b", 3), false},
        {"tab\t", false},       {"\x1f", false},
        {"\x7f", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidTreeKey(c.key), c.valid) << '"' << c.key << '"';
}

TEST(TreeQueryOrder, ByChildNullsThenBoolsNumbersTextsRecordsTiesByKey) {
    // Each child's "v" field, or none; a child needs some field to exist at all.
    auto child = [](TreeValue v) { return TreeValue::record({{"v", std::move(v)}, {"other", 1}}); };
    TreeValue node = TreeValue::record({
        {"j", child(TreeValue::record({{"x", 1}}))},
        {"i", child("9")},
        {"h", child("10")},
        {"k", child(2)},
        {"g", child(2)},
        {"2", child(2.0)},
        {"f", child(1.5)},
        {"e", child(-2)},
        {"d", child(true)},
        {"c", child(false)},
        {"b", child(nullptr)},
        {"a", child(nullptr)},
        {"big", child(9007199254740993LL)},  // 2^53 + 1: above the double 2^53 it would round to
        {"bigd", child(9007199254740992.0)},
    });
    TreeQueryParams query{{"Board"}, "v", std::nullopt};
    auto result = query.evaluate(TreeValue::record({{"Board", node}}));
    EXPECT_EQ(keysOf(result),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "2", "g", "k", "bigd", "big", "h", "i", "j"}));
}

// Integers and doubles meet where a double no longer holds every integer (2^53) and at the
// ends of the 64-bit range (2^63), where converting one to the other rounds. Each group holds
// equal values; the groups ascend, and every pair must compare the way its groups do.
TEST(TreeValueOrdering, IntegersAndDoublesCompareExactlyNear2To53And2To63) {
    constexpr std::int64_t p53 = std::int64_t{1} << 53;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::vector<TreeValue>> ascending = {
        {-1e300},
        {-0x1.0000000000001p63},  // the double just below -2^63
        {min, -0x1p63},
        {min + 1},
        {-p53 - 1},
        {-p53, static_cast<double>(-p53)},
        {-p53 + 1, static_cast<double>(-p53 + 1)},
        {-1, -1.0},
        {-0.5},
        {0, 0.0, -0.0},
        {0.5},
        {p53 / 2 - 1},
        {0x1p52 - 0.5},  // the last double with a half
        {p53 / 2, static_cast<double>(p53 / 2)},
        {p53 - 1, static_cast<double>(p53 - 1)},
        {p53, static_cast<double>(p53)},
        {p53 + 1},  // no double: it rounds to 2^53
        {p53 + 2, static_cast<double>(p53 + 2)},
        {max - 1024},
        {max - 1023, 0x1.fffffffffffffp62},  // the double just below 2^63
        {max - 1022},
        {max},
        {0x1p63},
        {1e300},
    };
    for (std::size_t i = 0; i < ascending.size(); ++i)
        for (std::size_t j = 0; j < ascending.size(); ++j)
            for (const auto& a : ascending[i])
                for (const auto& b : ascending[j]) {
                    int expected = i < j ? -1 : (i > j ? 1 : 0);
                    EXPECT_EQ(compareTreeValuesForOrdering(a, b), expected)
                        << a.toJsonText() << " vs " << b.toJsonText();
                }
}

TEST(TreeQueryOrder, LimitToLastKeepsTheHighestInAscendingOrder) {
    // Seven players with scores 0, 3, 9, 9, 12, 40, 55, stored under ids in another order.
    const std::vector<std::pair<std::string, int>> players = {{"p5", 9}, {"p1", 55}, {"p7", 0}, {"p3", 12},
                                                              {"p2", 9}, {"p6", 3},  {"p4", 40}};
    TreeValue board;
    for (const auto& [id, score] : players)
        board.setChild(id, TreeValue::record({{"Name", id}, {"Score", score}, {"Level", 1}}));
    TreeValue root = TreeValue::record({{"LeaderBoard", TreeValue::record({{"NoTimeLimitMode", board}})}});

    TreeQueryParams query{{"LeaderBoard", "NoTimeLimitMode"}, "Score", 5};
    auto result = query.evaluate(root);

    EXPECT_EQ(result.key(), "NoTimeLimitMode");
    EXPECT_EQ(result.childCount(), 5u);
    std::vector<int> scores;
    for (const auto& entry : result.children()) scores.push_back(*entry.child("Score").asInt32());
    EXPECT_EQ(scores, (std::vector<int>{9, 9, 12, 40, 55}));
    EXPECT_EQ(keysOf(result), (std::vector<std::string>{"p2", "p5", "p3", "p4", "p1"}));  // the tie by key

    // Fewer children than the limit: all of them; a missing node: nothing.
    query.limitToLast = 50;
    EXPECT_EQ(query.evaluate(root).childCount(), 7u);
    query.path = {"LeaderBoard", "TimeLimitMode"};
    EXPECT_FALSE(query.evaluate(root).exists());
    EXPECT_TRUE(query.evaluate(root).children().empty());
}

}  // namespace

// The store keeps an ordered listener's result up to date write by write; whatever the
// writes, that result must be the one a fresh evaluation of the query gives.
TEST(TreeQueryOrder, KeptOrderMatchesAFreshEvaluationAfterEveryWrite) {
    std::mt19937 random(99);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const TreePath node = {"LeaderBoard", "TimeLimitMode"};
    const TreeValue scores[] = {TreeValue(),
                                TreeValue(3),
                                TreeValue(3.5),
                                TreeValue(-1),
                                TreeValue("7"),
                                TreeValue(true),
                                TreeValue::record({{"x", 1}}),
                                TreeValue(100)};

    for (std::optional<int> limit : {std::optional<int>(3), std::optional<int>()}) {
        TreeQueryParams query{node, "Score", limit};
        TreeValue root;
        TreeOrderIndex index(node, "Score");
        index.rebuild(root);
        for (int step = 0; step < 2000; ++step) {
            std::string player = "p" + std::to_string(pick(12));
            TreePath path;
            TreeValue value;
            switch (pick(6)) {
                case 0:  // a player's score
                    path = {"LeaderBoard", "TimeLimitMode", player, "Score"};
                    value = scores[pick(8)];
                    break;
                case 1:  // another field of a player
                    path = {"LeaderBoard", "TimeLimitMode", player, "Name"};
                    value = pick(2) ? TreeValue("n" + std::to_string(step)) : TreeValue();
                    break;
                case 2:  // a whole player record, or its removal
                    path = {"LeaderBoard", "TimeLimitMode", player};
                    value = pick(3) ? TreeValue::record({{"Score", scores[pick(8)]}, {"Level", 1}}) : TreeValue();
                    break;
                case 3:  // the node itself replaced
                    path = node;
                    value = pick(2) ? TreeValue::record({{"p1", TreeValue::record({{"Score", 5}})}, {"q", 1}})
                                    : TreeValue();
                    break;
                case 4:  // above the node
                    path = {"LeaderBoard"};
                    value =
                        pick(4) ? TreeValue() : TreeValue::record({{"TimeLimitMode", TreeValue::record({{"a", 2}})}});
                    break;
                default:  // next door: no change of the node
                    path = {"LeaderBoard", "NoTimeLimitMode", player, "Score"};
                    value = 1;
                    break;
            }
            if (treePathsOverlap(path, node)) index.beforeWrite(root, path);
            root.setAt(path, value);
            if (treePathsOverlap(path, node)) index.afterWrite(root, path);
            ASSERT_EQ(index.result(root, limit), query.evaluate(root))
                << "step " << step << " at " << toSlashPath(path);
        }
    }
}
