// Records nested far deeper than the tree allows, in the saved tree or its journal, with good
// checksums (a damaged disk or a hand-made file): opening the tree must not run out of stack.
// The bad record is passed over or the bad file set aside, with a log line, and every good
// write is kept; a write as deep as the tree allows still comes back.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/tree/CborNesting.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/TreeFrames.h"
#include "support/TempFolder.h"
#include "tests/platform/tree/TreeTestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string snapshotMagic = "LPTREE1\n";
const std::string journalMagic = "LPJRNL1\n";

// CBOR arrays of one item, `levels` deep, around a 0: far past any stack when large.
Bytes deepCbor(std::size_t levels) {
    Bytes bytes(levels, 0x81);
    bytes.push_back(0x00);
    return bytes;
}

Bytes journalRecord(std::uint64_t sequence, const std::string& key, int value) {
    return nlohmann::json::to_cbor({{"s", sequence}, {"p", {key}}, {"v", value}});
}

void writeFile(const fs::path& file, const std::string& magic, const std::vector<Bytes>& payloads) {
    Bytes bytes(magic.begin(), magic.end());
    for (const auto& payload : payloads) appendTreeFrame(bytes, payload);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int countSetAside(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++count;
    return count;
}

TEST(TreeDeepRecords, ADeepJournalRecordIsPassedOverAndTheWritesAroundItAreKept) {
    testsupport::TempFolder folder{"tree"};
    const auto file = folder.path() / "tree.dat";
    writeFile(file.string() + ".journal", journalMagic,
              {journalRecord(1, "before", 1), deepCbor(200000), journalRecord(3, "after", 3)});
    engine::Log log;
    {
        EmbeddedTreeStore store(file, log);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.read({"before"}), TreeValue(1));
        EXPECT_EQ(store.read({"after"}), TreeValue(3));
        EXPECT_TRUE(log.contains("passed over 1 unreadable writes")) << "no log line";
        EXPECT_EQ(countSetAside(folder.path()), 1);
        store.setValue({"later"}, 4);
    }
    // The bad record was folded away: the next start is clean and keeps everything.
    engine::Log again;
    EmbeddedTreeStore reopened(file, again);
    EXPECT_EQ(reopened.read({}).toJsonText(), R"({"after":3,"before":1,"later":4})");
    EXPECT_FALSE(again.contains("[error]"));
}

TEST(TreeDeepRecords, ADeepSnapshotIsSetAsideAndTheTreeStartsEmpty) {
    testsupport::TempFolder folder{"tree"};
    const auto file = folder.path() / "tree.dat";
    writeFile(file, snapshotMagic, {deepCbor(200000)});
    engine::Log log;
    EmbeddedTreeStore store(file, log);
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(store.read({}).isNull());
    EXPECT_TRUE(log.contains("set the damaged tree aside"));
    EXPECT_EQ(countSetAside(folder.path()), 1);
}

TEST(TreeDeepRecords, AWriteAsDeepAsTheTreeAllowsComesBack) {
    testsupport::TempFolder folder{"tree"};
    const auto file = folder.path() / "tree.dat";
    TreeValue value = 1;
    for (int i = 0; i < maxTreeDepth - 1; ++i) value = TreeValue::record({{"n", value}});
    engine::Log log;
    {
        EmbeddedTreeStore store(file, log);
        ASSERT_NE(store.setValue({"top"}, value), 0u);
    }
    {
        EmbeddedTreeStore reopened(file, log);
        EXPECT_EQ(reopened.read({"top"}), value);
    }
    EmbeddedTreeStore::Options folding;
    folding.journalBytesBeforeSnapshot = 0;  // the next write folds it all into a snapshot
    {
        EmbeddedTreeStore store(file, log, folding);
        store.setValue({"other"}, 1);
        ASSERT_TRUE(store.flush());
    }
    EmbeddedTreeStore reopened(file, log);
    EXPECT_EQ(reopened.read({"top"}), value);
    EXPECT_FALSE(log.contains("[error]"));
}

TEST(TreeDeepRecords, TheNestingCheckReadsOnlyWellFormedItemsWithinTheLimit) {
    const auto cbor = [](const nlohmann::json& json) { return nlohmann::json::to_cbor(json); };
    const struct {
        const char* what;
        Bytes bytes;
        int limit;
        bool within;
    } cases[] = {
        {"a number", cbor(5), 0, true},
        {"a record of texts and numbers", cbor({{"a", "x"}, {"b", 2.5}, {"c", {1, 2}}}), 2, true},
        {"the same one level short", cbor({{"a", "x"}, {"b", 2.5}, {"c", {1, 2}}}), 1, false},
        {"arrays to the limit", deepCbor(33), 33, true},
        {"one array more", deepCbor(34), 33, false},
        {"an open-ended array closed by a break", {0x9f, 0x01, 0x02, 0xff}, 1, true},
        {"a break with nothing open", {0xff}, 5, false},
        {"an array that claims more items than there are bytes",
         {0x9b, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 1},
         5,
         false},
        {"a text cut short", {0x65, 'a', 'b'}, 5, false},
        {"bytes after the item", {0x01, 0x02}, 5, false},
        {"nothing", {}, 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(cborNestsAtMost(c.bytes, c.limit), c.within) << c.what;
}

}  // namespace
