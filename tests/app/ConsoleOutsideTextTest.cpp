// The console and the data folder facing text from outside: bytes that are not UTF-8 in a
// preference file or a typed name, hostile ids and addresses for `player`, and who may read
// the files that hold names.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::runScript;

unsigned permissionsOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0xFFFF;
    return info.st_mode & 0777;
}

TEST(ConsoleOutsideText, TextThatIsNotUtf8IsAnsweredAsValidJsonWithItsBadBytesReplaced) {
    const testsupport::TempFolder folder("console-outside-text");
    const auto dir = folder / "data";
    // A preference store damaged by a byte 0xFF: the parser's reason quotes it in the log.
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.json") << "{\"USERID\":\"p\xff\"}";
    // runScript parses every answer line as JSON; an abort would lose the later answers.
    auto run = runScript(dir, {
                                  "log",
                                  "prefs",
                                  "signin google \"N\xff\xfe name\" n@example.org",
                                  "nosuch\xff",
                                  "scene",
                              });
    ASSERT_EQ(run.answers.size(), 5u);
    EXPECT_EQ(run.answerTo("signin google")["answer"], "account");
    EXPECT_EQ(run.answerTo("nosuch\xff")["error"], "unknown command 'nosuch\xef\xbf\xbd'");
    EXPECT_EQ(run.answerTo("scene")["scene"], "MenuScene");
    const std::string log = run.answerTo("log").dump();
    EXPECT_NE(log.find("preferences:"), std::string::npos) << log;
}

TEST(ConsoleOutsideText, ThePlayerCommandChecksItsIdAndAddressAsASignInDoes) {
    const testsupport::TempFolder folder("console-outside-text");
    const auto dir = folder / "data";
    auto run = runScript(dir, {
                                  "frames 5",
                                  "player ../Leaderboards ada@example.org Ada",
                                  "player a/b ada@example.org Ada",
                                  "player p.1 ada@example.org Ada",
                                  "player p1 not-an-address Ada",
                                  "player p1 @example.org Ada",
                                  "player p1 ada@example.org Ada Lovelace",
                                  "globals",
                              });
    ASSERT_EQ(run.answers.size(), 8u);
    for (const char* refused : {"player ../Leaderboards", "player a/b", "player p.1"})
        EXPECT_NE(run.answerTo(refused).value("error", "").find("ID must be"), std::string::npos) << refused;
    for (const char* refused : {"player p1 not-an-address", "player p1 @example.org"})
        EXPECT_NE(run.answerTo(refused).value("error", "").find("EMAIL must look like"), std::string::npos) << refused;
    EXPECT_EQ(run.answerTo("player p1 ada@example.org"), (nlohmann::ordered_json{{"id", "p1"}}));
    EXPECT_EQ(run.answerTo("globals")["id"], "p1");
    EXPECT_EQ(run.answerTo("globals")["logedInUsername"], "Ada Lovelace");
}

TEST(ConsoleOutsideText, FilesThatHoldNamesAreTheOwnersOnly) {
    const testsupport::TempFolder parent("console-outside-text");
    const auto dir = parent / "made-by-the-game";
    auto run = runScript(dir, {
                                  "frames 700",
                                  "signin google \"Ada Lovelace\" ada@example.org",
                                  "press GoogleSignIn",
                                  "frames 20",
                                  "tree-set Probe/x 1",
                              });
    ASSERT_EQ(run.answers.size(), 5u);
    EXPECT_EQ(permissionsOf(dir), 0700u);
    for (const char* name : {"accounts.json", "auth-users.json", "lumapip.log", "PlayerTree.dat.journal"}) {
        EXPECT_EQ(permissionsOf(dir / name), 0600u) << name;
    }
    // The snapshot, once written, and every other file of the tree.
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("PlayerTree.dat")) {
            EXPECT_EQ(permissionsOf(entry.path()), 0600u) << entry.path();
        }
    }
}

}  // namespace
