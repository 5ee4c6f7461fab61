// Damaged tree files found by the fuzz target: each opens as a damaged file, set aside with
// a log line, never a crash at every start.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/TreeFrames.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> fixture(const char* name) {
    std::ifstream in(fs::path(LUMAPIP_SOURCE_DIR) / "tests/platform/tree/fixtures" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TreeFileDamage, ASnapshotRecordDeclaringAnImpossibleArrayLengthIsSetAside) {
    // A record with a valid checksum whose CBOR declares an array of 8e18 entries: the
    // decoder threw although told not to.
    const testsupport::TempFolder folder("tree-damage");
    std::vector<std::uint8_t> file{'L', 'P', 'T', 'R', 'E', 'E', '1', '\n'};
    platform::appendTreeFrame(file, fixture("snapshot-huge-array-length.bin"));
    std::ofstream(folder / "PlayerTree.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    engine::Log log;
    {
        platform::EmbeddedTreeStore store(folder / "PlayerTree.dat", log);
        EXPECT_EQ(store.dumpJson(""), "null");
        EXPECT_TRUE(store.setJsonAt("Player/p1/Level", "2"));
        EXPECT_TRUE(store.flush());
    }
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(folder))
        setAside = setAside || entry.path().filename().string().starts_with("PlayerTree.dat.corrupt-");
    EXPECT_TRUE(setAside) << "the damaged snapshot is kept for a person to look at";
}

}  // namespace
