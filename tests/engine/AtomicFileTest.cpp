/*
 * Exercises the atomic writer and the bounded reader against real files. Each test works in its
 * own temporary folder, writes through the engine, and reads the result back to compare it whole.
 * The tests that replace content, fail on purpose or race several threads end by scanning the
 * folder tree for leftover temporaries, since a write must clean up whether it succeeds or not.
 * The last test turns to the reader and checks how each kind of refusal is reported.
 */
#include "engine/AtomicFile.h"
#include "support/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // A failed read becomes a marker text, so a comparison fails visibly instead of passing for an
    // empty file. The limit is 64 MiB.
    std::string readText(const fs::path& file) {
        auto bytes = engine::readFile(file, 64 << 20);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
    }

    // Names in the folder (recursively) that look like a writer's temporary.
    std::vector<std::string> temporaries() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            // Only the entry's own name is searched, so a match in a parent folder's name doesn't
            // count.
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

    // Zero bytes, a newline and a carriage return would expose any handling as a C string or as
    // translated text.
    const std::vector<std::uint8_t> binary{0, 255, 10, 0, 13};
    ASSERT_TRUE(engine::writeFileAtomically(file, std::span(binary), &error)) << error;
    EXPECT_EQ(engine::readFile(file, 64 << 20), binary);

    // Empty content must still leave a file behind: the read has to return a value that is empty,
    // not no value.
    ASSERT_TRUE(engine::writeFileAtomically(file, std::string_view(), &error)) << error;
    auto empty = engine::readFile(file, 64 << 20);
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
    // The trailing empty part makes the path end in a separator, so its file name is empty.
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
    // Length and letter both depend on the writer: writer 0 gives 4096 times 'a', writer 7 gives
    // 4103 times 'h'. A file mixed from two writers therefore matches neither.
    auto content = [](int writer) { return std::string(4096 + writer, static_cast<char>('a' + writer)); };

    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The writer's number is copied because the loop changes it while threads run; the rest is
        // captured by reference and outlives them through the joins below.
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
    // The first letter names the winner: 'c' gives 2, so the file must be exactly 4098 times 'c'.
    // The check for emptiness above keeps the index valid.
    EXPECT_EQ(last, content(last[0] - 'a'));
    EXPECT_TRUE(temporaries().empty());
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreNotReadableByOthers) {
    fs::path file = folder_ / "secret.key";
    ASSERT_TRUE(engine::writeFileAtomically(file, std::string_view("k"), nullptr, engine::FileAccess::OwnerOnly));
    // The comparison is exact, so access for the group fails it as well.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A FIFO is refused at once rather than waited on, and a file over the limit before a byte
// of it is read; each says which way it failed, so a caller can tell them from a missing file.
TEST_F(AtomicFileTest, ReadFileRefusesWhatIsMissingNotAFileOrOverItsLimit) {
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = folder_ / "big.json";
    std::ofstream(big) << "0123456789";
    // The wide type matters, as 3 << 30 overflows a 32-bit int. Growing the file keeps its first
    // ten bytes.
    fs::resize_file(big, std::uintmax_t{3} << 30);  // sparse
    struct Case {
        fs::path file;
        engine::ReadFailure failure;
        const char* reason;
    };
    const Case cases[] = {
        {folder_ / "missing.txt", engine::ReadFailure::Missing, "No such file"},
        {folder_, engine::ReadFailure::NotRegular, "not a regular file"},
        {fifo, engine::ReadFailure::NotRegular, "not a regular file"},
        {big, engine::ReadFailure::TooLarge, "3221225472 bytes, over the 1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string error;
        // Starts at a value that no case expects, so a reader that leaves it unset fails the test.
        engine::ReadFailure failure = engine::ReadFailure::Unreadable;
        EXPECT_FALSE(engine::readFile(c.file, 1024, &error, &failure).has_value());
        EXPECT_EQ(failure, c.failure);
        EXPECT_NE(error.find(c.file.filename().string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(engine::openRegularFile(fifo, O_WRONLY), -1) << "no reader: refused, not waited for";
    // Cut back to its ten original bytes, the same file reads normally, so the refusal came from
    // its size alone.
    fs::resize_file(big, 10);
    EXPECT_EQ(readText(big), "0123456789");
}

}  // namespace
