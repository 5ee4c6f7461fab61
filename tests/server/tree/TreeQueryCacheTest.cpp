// The answers kept for reads and ordered queries: which changes drop them, when a kept answer may be
// given (never while a change it may miss has not been handed over), and the bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tree/TreeValue.h"
#include "server/tree/TreeQueryCache.h"

namespace {

using platform::TreePath;
using platform::TreeValue;
using server::tree::TreeChange;
using server::tree::TreeQueryCache;
using server::tree::TreeQueryTerms;

TreeQueryTerms topFive() {
    TreeQueryTerms query;
    query.order = TreeQueryTerms::Order::Child;
    query.child = {"Score"};
    query.limitToLast = 5;
    return query;
}

const std::string answer = R"({"ann":{"Score":3}})";

TreeChange changeAt(std::int64_t sequence, TreePath path, std::vector<TreePath> written = {{}}) {
    TreeChange change;
    change.sequence = sequence;
    change.path = std::move(path);
    for (auto& relative : written) change.written.emplace_back(std::move(relative), TreeValue(1));
    return change;
}

TEST(TreeQueryCache, AChangeDropsTheAnswersAtAboveAndBelowWhatItWrote) {
    struct Case {
        TreePath kept;
        TreePath changed;
        std::vector<TreePath> written;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {{"Board"}, {"Board", "ann", "Score"}, {{}}, true},
        {{"Board"}, {"Board"}, {{}}, true},
        {{"Board"}, {}, {{}}, true},
        {{"Board"}, {}, {{"Board", "ann"}}, true},  // a multi-path update from the root
        {{"Board", "ann"}, {"Board"}, {{}}, true},
        {{"Board"}, {"Board2", "ann"}, {{}}, false},
        {{"Board2"}, {"Board"}, {{}}, false},
        {{"Board"}, {"Boar"}, {{}}, false},
        {{"Board"}, {"Other"}, {{"Board"}}, false},
        {{"Board"}, {"Other"}, {{"x"}, {"y"}}, false},
        {{"Board", "ann"}, {"Board", "bob"}, {{}}, false},
        {{"Board"}, {}, {{"Other"}, {"Board", "x", "y"}}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        TreeQueryCache cache(10);
        cache.restartAt(1);
        const std::string key = TreeQueryCache::keyOf(c.kept, topFive(), false);
        cache.keep(key, c.kept, answer, cache.mark());
        cache.changed(changeAt(2, c.changed, c.written));
        EXPECT_EQ(!cache.find(key, 2).has_value(), c.dropped) << "case " << i;
    }
}

TEST(TreeQueryCache, AKeptAnswerIsGivenOnlyWhenNoChangeCanBeMissing) {
    TreeQueryCache cache(10);
    cache.restartAt(4);
    const std::string key = TreeQueryCache::keyOf({"Board"}, topFive(), false);
    cache.keep(key, {"Board"}, answer, cache.mark());
    EXPECT_EQ(cache.find(key, 4), answer);
    // The log has grown to 6 and the feed has not handed that over yet: a change may be in it.
    EXPECT_FALSE(cache.find(key, 6));
    cache.changed(changeAt(5, {"Other"}));
    EXPECT_FALSE(cache.find(key, 6));
    // Past 6 with nothing in between (no change, or only the feed's word that it read that far).
    cache.caughtUpTo(6);
    EXPECT_EQ(cache.find(key, 6), answer);
    EXPECT_FALSE(cache.find(key, 7));
    EXPECT_EQ(cache.counts().hits, 2u);
    EXPECT_EQ(cache.counts().misses, 3u);
}

TEST(TreeQueryCache, AnAnswerReadBeforeAChangeAlreadyHandedOverIsNotKept) {
    TreeQueryCache cache(10);
    cache.restartAt(4);
    const std::string key = TreeQueryCache::keyOf({"Board"}, topFive(), false);
    // A change went by while the query ran: the answer may lack it.
    const std::uint64_t began = cache.mark();
    cache.changed(changeAt(5, {"Other"}));
    cache.keep(key, {"Board"}, answer, began);
    EXPECT_FALSE(cache.find(key, 5));
    EXPECT_EQ(cache.counts().entries, 0u);
    // The feed starting again (changes that reached no one) forgets every answer.
    const std::uint64_t before = cache.mark();
    cache.keep(key, {"Board"}, answer, cache.mark());
    EXPECT_EQ(cache.counts().entries, 1u);
    cache.restartAt(9);
    EXPECT_FALSE(cache.find(key, 9));
    cache.keep(key, {"Board"}, answer, before);
    EXPECT_EQ(cache.counts().entries, 0u);
}

TEST(TreeQueryCache, TheLeastRecentlyAskedGoesFirstAndLargeOrDifferentAnswersAreApart) {
    TreeQueryCache cache(2);
    cache.restartAt(1);
    TreeQueryTerms topThree = topFive();
    topThree.limitToLast = 3;
    const std::string five = TreeQueryCache::keyOf({"Board"}, topFive(), false);
    const std::string three = TreeQueryCache::keyOf({"Board"}, topThree, false);
    const std::string shallow = TreeQueryCache::keyOf({"Board"}, topFive(), true);
    const std::string plain = TreeQueryCache::keyOf({"Board"}, {}, false);
    EXPECT_NE(five, three);
    EXPECT_NE(five, shallow);
    EXPECT_NE(plain, TreeQueryCache::keyOf({"Board"}, {}, true));
    EXPECT_NE(plain, TreeQueryCache::keyOf({"Board", "ann"}, {}, false));
    cache.keep(five, {"Board"}, answer, cache.mark());
    cache.keep(three, {"Board"}, answer, cache.mark());
    EXPECT_TRUE(cache.find(five, 1));
    cache.keep(shallow, {"Board"}, answer, cache.mark());
    EXPECT_TRUE(cache.find(five, 1));
    EXPECT_FALSE(cache.find(three, 1));
    EXPECT_TRUE(cache.find(shallow, 1));

    const std::string large(TreeQueryCache::maxAnswerBytes + 1, 'x');
    cache.keep(three, {"Board"}, large, cache.mark());
    EXPECT_FALSE(cache.find(three, 1));
    TreeQueryCache none(0);
    none.keep(five, {"Board"}, answer, none.mark());
    EXPECT_EQ(none.counts().entries, 0u);
}

}  // namespace
