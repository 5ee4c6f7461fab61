// The data folder as the running game holds it: a tree-set that has answered is on disk even
// when the game is killed at once; a second game on a folder in use, or a folder that cannot
// be used, says why on the console, exits non-zero and changes nothing.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Conversation;

struct Outcome {
    int exitStatus = -1;
    std::string errors;  // what the game wrote to stderr
};

// Runs the game headless on the folder with an empty script.
Outcome runOn(const fs::path& dataDir) {
    const std::string command = "'" + testsupport::gameExecutable().string() + "' --headless --data-dir '" +
                                dataDir.string() + "' --script /dev/null 2>&1 >/dev/null";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        outcome.errors.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Every file under the folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(const fs::path& folder) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
    return files;
}

TEST(DataFolder, ATreeSetThatAnsweredSurvivesAKillAtOnce) {
    const testsupport::TempFolder dir{"data"};
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        Conversation game(dir);
        const auto answer =
            game.ask("tree-set Kill/r" + std::to_string(round) + " {\"round\":" + std::to_string(round) + "}");
        game.kill();  // the moment the answer is read
        ASSERT_EQ(answer["set"], "Kill/r" + std::to_string(round)) << answer.dump();
    }
    Conversation game(dir);
    const auto kept = game.ask("tree Kill");
    for (int round = 0; round < rounds; ++round)
        EXPECT_EQ(kept["r" + std::to_string(round)]["round"], round) << "round " << round << " was lost";
}

TEST(DataFolder, ASecondGameOnAFolderInUseSaysSoAndChangesNothing) {
    const testsupport::TempFolder dir{"data"};
    Conversation first(dir);
    ASSERT_TRUE(first.ask("tree-set Player/p1/Score 5").contains("set"));
    const auto before = listing(dir);

    const Outcome second = runOn(dir);
    EXPECT_NE(second.exitStatus, 0);
    EXPECT_NE(second.errors.find("is in use by another Lumapip"), std::string::npos) << second.errors;
    EXPECT_EQ(listing(dir), before);

    EXPECT_EQ(first.ask("tree Player/p1/Score"), 5);  // the first game goes on as it was
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(runOn(dir).exitStatus, 0);  // and once it has ended, the folder is free
}

TEST(DataFolder, AFolderThatCannotBeUsedIsToldAndEndsTheRun) {
    const testsupport::TempFolder dir{"data"};
    const auto file = dir / "a-file";
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    for (const fs::path& folder : {fs::path("/proc/nope"), file, file / "below"}) {
        SCOPED_TRACE(folder.string());
        const Outcome run = runOn(folder);
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_NE(run.errors.find("cannot use the data folder " + folder.string()), std::string::npos) << run.errors;
    }
}

// Something in place of a kept file that the game must not read: a FIFO would hold the start
// for ever waiting for a writer, and a sparse 3 GB file would be read whole into memory. Each
// is set aside with a line in the log (the log's own file is not needed: it stays in memory),
// and the game starts as on a fresh folder.
TEST(DataFolder, AFifoOrAHugeFileInPlaceOfAKeptFileIsSetAsideAndTheGameGoesOn) {
    const char* kept[] = {"prefs.json",         "signin.key",    "accounts.json",  "auth-users.json",
                          "notifications.json", "LumoDb.db",     "PlayerTree.dat", "PlayerTree.dat.journal",
                          "lumapip.log",        "Textures/1.png"};
    enum class Kind { Fifo, Huge };
    for (Kind kind : {Kind::Fifo, Kind::Huge}) {
        SCOPED_TRACE(kind == Kind::Fifo ? "a FIFO" : "a 3 GB file");
        const testsupport::TempFolder dir{"data"};
        fs::create_directories(dir / "Textures");
        for (const char* name : kept) {
            const fs::path file = dir / name;
            if (kind == Kind::Fifo) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << name;
            } else {
                std::FILE* made = std::fopen(file.c_str(), "w");
                ASSERT_NE(made, nullptr) << name;
                std::fclose(made);
                fs::resize_file(file, std::uintmax_t{3} << 30);  // sparse: no disk is used
            }
        }
        Conversation game(dir);
        const auto log = game.ask("log").dump();
        for (const char* name : kept) {
            const std::string shown = fs::path(name).filename().string();
            if (shown == "1.png" || shown == "lumapip.log") continue;  // made again, and kept in memory
            EXPECT_NE(log.find(shown + ".corrupt-"), std::string::npos) << name << " is not set aside:\n" << log;
        }
        EXPECT_EQ(game.ask("tree-set Files/fresh 1")["set"], "Files/fresh");
        EXPECT_EQ(game.finish(), 0);
        for (const char* name : kept) {
            if (std::string_view(name) == "lumapip.log") continue;
            std::error_code ec;
            const auto status = fs::status(dir / name, ec);
            EXPECT_TRUE(status.type() == fs::file_type::not_found ||
                        (status.type() == fs::file_type::regular && fs::file_size(dir / name) < (1u << 30)))
                << name << " is still in place";
        }
    }
}

// With no folder given, the game keeps its data in the user's per-user data folder: the
// preference path SDL gives, which is XDG's, and the same folder without XDG_DATA_HOME.
TEST(DataFolder, WithoutAFolderGivenTheGameUsesTheUsersDataFolder) {
    const testsupport::TempFolder home{"home"};
    struct Case {
        std::string environment;
        fs::path expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME='" + (home / "xdg").string() + "'", home / "xdg" / "lumapip"},
        {"-u XDG_DATA_HOME", home / ".local" / "share" / "lumapip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        const std::string command = "env " + c.environment + " HOME='" + home.string() + "' '" +
                                    testsupport::gameExecutable().string() + "' --headless --script /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(fs::exists(c.expected / "lumapip.lock")) << c.expected;
    }
}

}  // namespace
