// Listeners ordered by the same field of the same node share one standing index, kept up to
// date by each write. Whatever the writes, each listener's result must be what a fresh sort
// of the node gives for its own limit, and the index must go with its last listener.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/TreeQueryParams.h"
#include "support/TempFolder.h"

using namespace platform;

namespace {

const TreePath board = {"LeaderBoard", "NoTimeLimitMode"};

// Reaches the single field, so a write through it leaves the player's Level alone. The first two
// names must match `board`, or the write would miss the node the listeners watch.
TreePath scoreOf(const std::string& player) { return {"LeaderBoard", "NoTimeLimitMode", player, "Score"}; }

// Two fields, so that one record takes a place in both the Score order and the Level order.
TreeValue player(TreeValue score, int level) {
    return TreeValue::record({{"Score", std::move(score)}, {"Level", level}});
}

// Keeps a copy of each listener's query beside the last result its callback received. A test
// writes through store_ and then calls expectFreshResults(), which evaluates those queries from
// scratch for the listeners attached at that moment.
class SharedOrderIndex : public ::testing::Test {
protected:
    // Attaches a listener whose latest result is kept in results_[id].
    EmbeddedTreeStore::ListenerId listen(TreeQueryParams query) {
        // The callback and the listeners_ entry share ownership of the slot, so it stays valid for
        // whichever of them goes last.
        auto slot = std::make_shared<DataSnapshot>();
        // The tests compare results as soon as addListener() or setValue() returns, so they count
        // on the callback having run by then. The query is handed over here before the next line
        // moves it away.
        auto id = store_.addListener(query, [slot](const DataSnapshot& result) { *slot = result; });
        listeners_[id] = {std::move(query), slot};
        return id;
    }
    void stopListening(EmbeddedTreeStore::ListenerId id) {
        store_.removeListener(id);
        listeners_.erase(id);
    }
    // Every listener holds what a fresh evaluation of its query over the whole tree gives.
    void expectFreshResults(const std::string& step) const {
        // The empty path reads the whole tree, since evaluate() is given the root and the query
        // carries the path of its own node.
        TreeValue root = store_.read({});
        for (const auto& [id, listener] : listeners_)
            EXPECT_EQ(*listener.latest, listener.query.evaluate(root))
                << step << ": listener " << id << " ordered by " << listener.query.orderByChild.value_or("-")
                << " limited to " << listener.query.limitToLast.value_or(0);
    }

    // Members are built in this order and destroyed in reverse: the store needs the folder and the
    // log from its construction until its end.
    testsupport::TempFolder folder_{"tree-index"};
    engine::Log log_;
    EmbeddedTreeStore store_{folder_.path() / "tree.dat", log_};

private:
    struct Watched {
        TreeQueryParams query;
        std::shared_ptr<DataSnapshot> latest;
    };
    std::map<EmbeddedTreeStore::ListenerId, Watched> listeners_;
};

TEST_F(SharedOrderIndex, EveryListenerMatchesAFreshSortAfterEachWrite) {
    // Scores run 0, 10, up to 70 without ties, while Levels repeat 0, 1, 2, so the Level listener
    // has to choose its three among equal values from the start.
    for (int i = 0; i < 8; ++i)
        store_.setValue({"LeaderBoard", "NoTimeLimitMode", "p" + std::to_string(i)}, player(i * 10, i % 3));
    auto topFive = listen({board, "Score", 5});
    auto topTwo = listen({board, "Score", 2});
    listen({board, "Score", std::nullopt});
    listen({board, "Level", 3});
    // Four listeners but two fields: three with different limits share the Score index, and one
    // uses Level.
    EXPECT_EQ(store_.orderIndexCount(), 2u) << "one index per node and field, shared by its listeners";
    expectFreshResults("attached");

    struct Write {
        const char* what;
        TreePath path;
        TreeValue value;
    };
    // The order of the rows matters, as each builds on the tree the earlier ones left. p2 rises to
    // 70 and ties p7, then p7 drops to 20, so the two have swapped scores; the later key "10" with
    // 70 ties p2, not p7.
    const Write writes[] = {
        {"a new player enters at the top", {"LeaderBoard", "NoTimeLimitMode", "p8"}, player(500, 1)},
        {"a new player enters at the bottom", {"LeaderBoard", "NoTimeLimitMode", "p9"}, player(-5, 2)},
        {"a low score moves up into the top", scoreOf("p1"), TreeValue(400)},
        {"the best score moves down out of it", scoreOf("p8"), TreeValue(1)},
        {"a score ties another: the key breaks it", scoreOf("p2"), TreeValue(70)},
        {"the tie flips the other way", scoreOf("p7"), TreeValue(20)},
        {"a score turns to a double", scoreOf("p3"), TreeValue(70.5)},
        {"a score turns to text, above every number", scoreOf("p4"), TreeValue("12")},
        {"a score turns to a bool, below every number", scoreOf("p5"), TreeValue(true)},
        {"a score turns to a record", scoreOf("p6"), TreeValue::record({{"x", 1}})},
        {"a score is removed: the player sorts first", scoreOf("p1"), TreeValue()},
        {"a listed player is deleted", {"LeaderBoard", "NoTimeLimitMode", "p6"}, TreeValue()},
        {"an unlisted field changes", {"LeaderBoard", "NoTimeLimitMode", "p0", "Level"}, TreeValue(9)},
        {"another mode changes", {"LeaderBoard", "TimeLimitMode", "q", "Score"}, TreeValue(10000)},
        {"a numeric key ties a name", {"LeaderBoard", "NoTimeLimitMode", "10"}, player(70, 1)},
        {"the node is replaced whole", board,
         TreeValue::record({{"a", player(3, 0)}, {"b", player(3, 1)}, {"c", player(9, 2)}})},
        {"a player joins the new node", {"LeaderBoard", "NoTimeLimitMode", "d"}, player(4, 0)},
        {"everything above the node is removed", {"LeaderBoard"}, TreeValue()},
        {"a player arrives in an empty tree", {"LeaderBoard", "NoTimeLimitMode", "e"}, player(1, 1)},
    };
    for (const auto& write : writes) {
        // Checked after each single write, so a failure names the step that broke the order and a
        // later write cannot hide it.
        store_.setValue(write.path, write.value);
        expectFreshResults(write.what);
    }

    // Listeners that come and go keep sharing the index the others keep up to date.
    stopListening(topTwo);
    auto lateComer = listen({board, "Score", 1});
    expectFreshResults("a listener attached late");
    // The tree holds only e, with score 1. Dropping it to -1 and adding f with 2 makes the late
    // listener's single place pass from e to f.
    store_.setValue(scoreOf("e"), TreeValue(-1));
    store_.setValue({"LeaderBoard", "NoTimeLimitMode", "f"}, player(2, 1));
    expectFreshResults("after the late listener's first writes");
    stopListening(topFive);
    stopListening(lateComer);
    // The Level listener is still attached too, which accounts for the second index.
    EXPECT_EQ(store_.orderIndexCount(), 2u) << "the unlimited Score listener still uses its index";
}

TEST_F(SharedOrderIndex, GoesWithItsLastListenerAndIsBuiltAfreshForTheNext) {
    store_.setValue({"LeaderBoard", "NoTimeLimitMode", "p1"}, player(10, 1));
    auto first = listen({board, "Score", 5});
    // The same query twice: the two must count as separate listeners, so that removing one does
    // not take the index from the other.
    auto second = listen({board, "Score", 5});
    stopListening(first);
    EXPECT_EQ(store_.orderIndexCount(), 1u);
    stopListening(second);
    EXPECT_EQ(store_.orderIndexCount(), 0u) << "nobody listens: the index is dropped";

    // Writes made while nobody listened are in the next listener's result.
    store_.setValue({"LeaderBoard", "NoTimeLimitMode", "p2"}, player(20, 1));
    store_.setValue(scoreOf("p1"), TreeValue(30));
    // p1 went from 10 to 30 and p2 came in with 20 while no index stood. An index left over from
    // before would still hold p1 at 10 and lack p2.
    listen({board, "Score", 5});
    EXPECT_EQ(store_.orderIndexCount(), 1u);
    expectFreshResults("attached after the index was dropped");
}

}  // namespace
