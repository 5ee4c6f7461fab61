// The tree's limits, checked where every client's requests pass (TreeConnection): a key of
// at most 768 bytes, at most 32 levels from the root to the deepest node, one written value of
// at most 16 MB as JSON, and no write of the root as a whole. A refusal is told to the writer
// and logged, and changes nothing; a write within the limits is stored and reported once it
// is on disk.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/TreeRefusal.h"
#include "support/TempFolder.h"
#include "tests/platform/tree/TreeTestSupport.h"

using namespace platform;

namespace {

// A value whose records nest `levels` deep: {"n":{"n":...1}}.
TreeValue nested(int levels) {
    TreeValue value = 1;
    for (int i = 0; i < levels; ++i) value = TreeValue::record({{"n", value}});
    return value;
}

TreePath pathOf(int levels) {
    TreePath path;
    for (int i = 0; i < levels; ++i) path.push_back("k" + std::to_string(i));
    return path;
}

class TreeLimitsTest : public treetest::EmbeddedTreeTest {
protected:
    TreeRef at(const TreePath& path) const {
        TreeRef ref = database.root();
        for (const auto& key : path) ref = ref.child(key);
        return ref;
    }
    /// The write's reported outcome: nullopt when it was stored, else the reason.
    std::optional<std::string> write(const TreePath& path, TreeValue value) {
        std::optional<std::optional<std::string>> outcome;
        at(path).setValue(std::move(value), [&](const std::optional<std::string>& error) {
            probe.expectDelivered();
            outcome = error;
        });
        probe.settle(store);
        EXPECT_TRUE(outcome.has_value()) << "the write was never reported";
        return outcome.value_or("never reported");
    }
};

TEST_F(TreeLimitsTest, WritesBeyondALimitAreRefusedWithTheReasonAndChangeNothing) {
    const std::string longestKey(maxTreeKeyBytes, 'k');
    const struct {
        const char* what;
        TreePath path;
        TreeValue value;
        const char* reason;  // empty: stored
    } cases[] = {
        {"the longest key", {"Player", longestKey}, 1, ""},
        {"a key one byte longer", {"Player", longestKey + "k"}, 1, "at most 768"},
        {"a longer key inside the value", {"Player"}, TreeValue::record({{longestKey + "k", 1}}), "at most 768"},
        {"a path of 32 levels", pathOf(32), 1, ""},
        {"a path of 33 levels", pathOf(33), 1, "at most 32"},
        {"a value reaching level 32", pathOf(2), nested(30), ""},
        {"a value reaching level 33", pathOf(2), nested(31), "deeper than the tree's 32 levels"},
        {"a value of 16 MB", {"Big"}, std::string(maxTreeValueBytes - 2, 'x'), ""},
        {"a value of 16 MB and a byte", {"Big2"}, std::string(maxTreeValueBytes - 1, 'x'), "larger than 16 MB"},
        {"the root", {}, TreeValue::record({{"Player", 1}}), "root cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TreeValue before = store.read(c.path);
        log.takeNew();
        auto outcome = write(c.path, c.value);
        if (*c.reason == '\0') {
            EXPECT_EQ(outcome, std::nullopt);
            EXPECT_EQ(store.read(c.path), c.value);
        } else {
            ASSERT_TRUE(outcome.has_value());
            EXPECT_NE(outcome->find(c.reason), std::string::npos) << *outcome;
            const auto lines = log.takeNew();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.find("refused a write") != line.npos; }));
            EXPECT_EQ(store.read(c.path), before);
        }
    }
}

TEST_F(TreeLimitsTest, TheConsolesWritesMeetTheSameLimits) {
    const struct {
        const char* path;
        std::string json;
        const char* reason;
    } cases[] = {
        {"/", R"({"Player":1})", "root cannot be written"},
        {"", R"({"Player":1})", "root cannot be written"},
        {"Player", "{\"" + std::string(maxTreeKeyBytes + 1, 'k') + "\":1}", "at most 768"},
        {"a/b", std::string(40, '[') + "1" + std::string(40, ']'), "JSON nests deeper than 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(database.setJsonAt(c.path, c.json, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(store.dumpJson("/"), "null");
}

TEST_F(TreeLimitsTest, TransactionsOnTheRootAreRefused) {
    std::optional<TransactionOutcome> outcome;
    database.root().runTransaction([](MutableData&) { return TransactionStep::Success; },
                                   [&](const TransactionOutcome& o) { outcome = o; });
    probe.settle(store);
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_NE(outcome->error->find("root cannot be written"), std::string::npos);
}

}  // namespace
