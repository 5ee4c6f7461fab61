/*
 * Checks atomic writing and reading back on a real folder: replaced content, targets that must
 * fail, writers in parallel, owner-only permissions and paths that cannot be read. Each test gets
 * a fixture with its own temporary folder, writes through engine::writeFileAtomically and looks at
 * the result through engine::readFile or the file system. Several tests finish by searching the
 * folder tree for a writer's temporary, since a correct target alone does not show that nothing
 * was left beside it.
 */
#include "engine/AtomicFile.h"
#include "support/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // The marker keeps a failed read apart from an empty file, which gives an empty string.
    std::string readText(const fs::path& file) {
        auto bytes = engine::readFile(file);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
    }

    // Names in the folder (recursively) that look like a writer's temporary.
    std::vector<std::string> temporaries() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            // Only the last part of the path is tested, so a folder name further up cannot count
            // as a match.
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    testsupport::TempFolder folder_{"atomic"};
};

TEST_F(AtomicFileTest, CreatesFoldersAndReplacesTheWholeContent) {
    fs::path file = folder_ / "a" / "b" / "store.bin";
    std::string error;
    ASSERT_TRUE(engine::writeFileAtomically(file, std::string_view("a longer first content"), &error)) << error;
    EXPECT_EQ(readText(file), "a longer first content");

    // Zero bytes, a newline and a carriage return would suffer from text or C-string handling.
    // Five bytes over the earlier 22 also show that no tail of the longer content survives.
    const std::vector<std::uint8_t> binary{0, 255, 10, 0, 13};
    ASSERT_TRUE(engine::writeFileAtomically(file, std::span(binary), &error)) << error;
    EXPECT_EQ(engine::readFile(file), binary);

    // Writing nothing must leave an empty file that exists: the read gives a value with no bytes,
    // not a missing value.
    ASSERT_TRUE(engine::writeFileAtomically(file, std::string_view(), &error)) << error;
    auto empty = engine::readFile(file);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldContentAndLeavesNoTemporary) {
    // The target is a folder with something in it: the rename over it must fail.
    fs::path folderTarget = folder_ / "taken";
    fs::create_directories(folderTarget / "inside");
    // The parent "folder" is a regular file: creating the folder must fail.
    fs::path fileParent = folder_ / "plain";
    std::ofstream(fileParent) << "old";

    struct Case {
        const char* name;
        fs::path target;
    };
    // The path of the third case ends in a separator, so its file name is empty.
    for (const Case& c : {Case{"target is a folder", folderTarget}, Case{"parent is a file", fileParent / "x.json"},
                          Case{"no file name", folder_ / "sub" / ""}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(engine::writeFileAtomically(c.target, std::string_view("new"), &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(fs::is_directory(folderTarget / "inside"));
    EXPECT_EQ(readText(fileParent), "old");
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverCollideAndTheLastRenameWins) {
    fs::path file = folder_ / "shared.txt";
    constexpr int kWriters = 8;
    constexpr int kWrites = 25;
    // Length and letter both depend on the writer: writer 0 writes 4096 times 'a', writer 3 writes
    // 4099 times 'd'. A file mixed from two writers therefore matches neither.
    auto content = [](int writer) { return std::string(4096 + writer, static_cast<char>('a' + writer)); };

    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is copied because the loop changes it while the threads run; what is captured by
        // reference outlives the join below.
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWrites; ++i) {
                if (!engine::writeFileAtomically(file, content(w))) ++failures;
            }
        });
    }
    for (auto& t : writers) t.join();

    EXPECT_EQ(failures.load(), 0);
    std::string last = readText(file);
    ASSERT_FALSE(last.empty());
    // The first letter tells which writer came last: 'd' - 'a' is 3, so the whole file must equal
    // content(3). Which writer wins is left open.
    EXPECT_EQ(last, content(last[0] - 'a'));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreNotReadableByOthers) {
    fs::path file = folder_ / "secret.key";
    ASSERT_TRUE(engine::writeFileAtomically(file, std::string_view("k"), nullptr, engine::FileAccess::OwnerOnly));
    // The mask drops the set-id and sticky bits; what remains must be exactly read and write for
    // the owner (0600).
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, ReadFileReportsWhatIsNotAReadableFile) {
    std::string error;
    EXPECT_FALSE(engine::readFile(folder_ / "missing.txt", &error).has_value());
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(engine::readFile(folder_, &error).has_value());
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
