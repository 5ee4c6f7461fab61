// Outside text in the log: a value quoted with engine::quote cannot break a line in two,
// hide where it ends, carry bytes that are not UTF-8 or flood the log; the log file and
// the folders the game makes for it are its owner's only.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

TEST(LogQuoting, QuotedTextEscapesWhatCouldForgeALine) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Text that is valid UTF-8 passes unchanged, while control bytes, quotes and backslashes are
    // escaped. The zero byte needs the explicit length of 9, since a plain literal would end
    // there. The overlong and surrogate sequences have the shape of UTF-8 but are not valid, so
    // each of their bytes is written out in hex.
    const Case cases[] = {
        {"https://example.org/a.png", "\"https://example.org/a.png\""},
        {"a.png\n[error] forged", "\"a.png\\n[error] forged\""},
        {"tab\there\r", "\"tab\\there\\r\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {std::string("nul\0bell\a", 9), "\"nul\\x00bell\\x07\""},
        {"Zoë 🦊", "\"Zoë 🦊\""},
        {"bad \xff\xfe and cut \xc3", "\"bad \\xff\\xfe and cut \\xc3\""},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "\"overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::quote(c.text), c.expected) << c.text;
}

TEST(LogQuoting, LongValuesAreCutWithTheirLengthAndNeverInsideACharacter) {
    // The limit counts bytes of the value; the quotes, the dots and the total length come on top.
    // In the next case nine letters and a two-byte character make 11 bytes, so a limit of 10 keeps
    // just the nine letters.
    EXPECT_EQ(engine::quote(std::string(1000, 'x'), 10), "\"xxxxxxxxxx\"... (1000 bytes)");
    // "é" is two bytes: a cut that would fall between them is made before it.
    EXPECT_EQ(engine::quote("abcdefghié", 10), "\"abcdefghi\"... (11 bytes)");
    // Without an explicit limit, 200 bytes of the value are kept.
    EXPECT_EQ(engine::quote(std::string(5000, 'y')).size(), std::string("\"\"... (5000 bytes)").size() + 200);
}

TEST(LogQuoting, ALineIsAlwaysOneLineInMemoryAndInTheFile) {
    // The process id keeps simultaneous runs apart, and the removal clears what an earlier run may
    // have left under the same id.
    const fs::path folder = fs::temp_directory_path() / ("lumapip-log-quoting-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path file = folder / "made" / "lumapip.log";
    {
        // The inner scope ends the log's life before the file is read back.
        engine::Log log;
        log.openFile(file);
        // The line break sits in an argument here and the bad byte in the message text below, so
        // both routes into a line are escaped.
        log.warning("picture at {} failed", "a.png\n[error] the player cheated");
        log.info("bad bytes \xff");
        const auto lines = log.takeNew();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "[warning] picture at a.png\\n[error] the player cheated failed");
        EXPECT_EQ(lines[1], "[info] bad bytes \\xff");
    }
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    EXPECT_EQ(count, 2);

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask leaves the permission bits alone, without the file type: read and write for the
    // owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    fs::remove_all(folder);
}

TEST(LogQuoting, OwnerOnlyFoldersLeaveExistingOnesAlone) {
    const fs::path folder = fs::temp_directory_path() / ("lumapip-owner-only-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Set explicitly because the mode given at creation depends on the process's umask. The value
    // 0750 differs from the 0700 of new folders, so a changed existing folder would show.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::error_code ec;
    ASSERT_TRUE(engine::createOwnerOnlyFolders(folder / "a" / "b", ec)) << ec.message();
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    for (const fs::path& made : {folder / "a", folder / "a" / "b"}) {
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    // The temporary stream closes at the end of the statement. A plain file then stands where a
    // folder is asked for, first as the target and then as a parent of it.
    std::ofstream(folder / "file") << "x";
    EXPECT_FALSE(engine::createOwnerOnlyFolders(folder / "file", ec));
    EXPECT_FALSE(engine::createOwnerOnlyFolders(folder / "file" / "below", ec));
    fs::remove_all(folder);
}

}  // namespace
