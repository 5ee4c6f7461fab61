/*
 * Checks a store of text and integer values kept in one file: what absent keys read as, that
 * values reach the file, and that an unreadable file is moved aside rather than lost. The usual
 * path is to fill or spoil the file, open a store on it, then open another on the same path to see
 * what was really saved. The log tells whether the store complained. The last test repeatedly
 * kills a writing child process and looks for a half-written store after each kill.
 */
#include "engine/Preferences.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder, a store path inside it and a log. SetUp only names the file, so there
// is no store on disk until a test writes one.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { file_ = folder_ / "prefs.json"; }

    std::vector<std::string> warnings() {
        std::vector<std::string> found;
        for (const auto& line : log_.lines()) {
            if (line.starts_with("[warning]")) found.push_back(line);
        }
        return found;
    }

    // Finds folders as well as files, since a folder in the store's place is set aside too.
    std::vector<fs::path> setAsideFiles() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) found.push_back(entry.path());
        }
        return found;
    }

    testsupport::TempFolder folder_{"prefs"};
    fs::path file_;
    engine::Log log_;
};

TEST_F(PreferencesTest, AFreshStoreReadsEveryKeyAsAbsent) {
    engine::Preferences prefs(file_, log_);
    for (const char* key : {"USERID", "DownloadStatus", ""}) {
        EXPECT_EQ(prefs.getString(key), "");
        EXPECT_EQ(prefs.getInt(key), 0);
        EXPECT_FALSE(prefs.hasKey(key));
    }
    EXPECT_TRUE(prefs.entries().empty());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(PreferencesTest, KeysAreComparedExactly) {
    engine::Preferences prefs(file_, log_);
    prefs.setString("DownloadStatus", "Complete");
    struct Case {
        const char* key;
        bool found;
    };
    // Wrong case, a space at either end, one letter short, a line break: none of these may be
    // trimmed or folded into a match.
    for (const Case& c : {Case{"DownloadStatus", true}, Case{"downloadstatus", false}, Case{"DOWNLOADSTATUS", false},
                          Case{"DownloadStatus ", false}, Case{" DownloadStatus", false}, Case{"DownloadStatu", false},
                          Case{"DownloadStatus\n", false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.hasKey(c.key), c.found);
        EXPECT_EQ(prefs.getString(c.key), c.found ? "Complete" : "");
    }
}

TEST_F(PreferencesTest, ValuesAndTheirTypesSurviveARestart) {
    {
        // This store goes out of scope before the next one opens, so the values checked below come
        // from the file.
        engine::Preferences prefs(file_, log_);
        prefs.setString("Text3", "3");
        prefs.setInt("Int3", 3);
        prefs.setInt("Low", INT_MIN);
        prefs.setInt("High", INT_MAX);
        prefs.setString("Empty", "");
        prefs.setString("Name", "Zoë \"the\" pip\\");
        prefs.setString("Changed", "text first");
        prefs.setInt("Changed", 7);
    }
    engine::Preferences prefs(file_, log_);
    EXPECT_EQ(prefs.getString("Text3"), "3");
    // Nothing is converted: the text 3 reads as 0 through getInt, and the number 3 as empty text
    // through getString.
    EXPECT_EQ(prefs.getInt("Text3"), 0);
    EXPECT_EQ(prefs.getInt("Int3"), 3);
    EXPECT_EQ(prefs.getString("Int3"), "");
    EXPECT_EQ(prefs.getInt("Low"), INT_MIN);
    EXPECT_EQ(prefs.getInt("High"), INT_MAX);
    EXPECT_TRUE(prefs.hasKey("Empty"));
    EXPECT_EQ(prefs.getString("Name"), "Zoë \"the\" pip\\");
    EXPECT_EQ(prefs.getInt("Changed"), 7);
    EXPECT_EQ(prefs.getString("Changed"), "");

    std::vector<std::string> keys;
    for (const auto& [key, value] : prefs.entries()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Changed", "Empty", "High", "Int3", "Low", "Name", "Text3"}));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(PreferencesTest, AnUnreadableStoreIsSetAsideAndTheGameStartsEmpty) {
    struct Case {
        const char* name;
        std::string content;
    };
    // Valid JSON is still unreadable as a store unless it is one flat object of texts and ints.
    // 4294967296 is 2 to the power 32, which would become 0 if cut to 32 bits. The first content
    // needs its length given, as it contains a zero byte.
    const Case cases[] = {
        {"garbage bytes", std::string("\x89PNG\0\xff\xfe", 7)},
        {"empty file", ""},
        {"truncated JSON", R"({"DownloadStatus":"Compl)"},
        {"an array", R"(["DownloadStatus","Complete"])"},
        {"a nested value", R"({"DownloadStatus":{"s":"Complete"}})"},
        {"a fraction", R"({"Coins":1.5})"},
        {"a true/false value", R"({"GoogleLogin":true})"},
        {"an integer beyond int", R"({"Coins":4294967296})"},
        {"a folder in its place", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the store and whatever the case before had set aside, so that exactly one
        // set-aside entry can be expected below.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        log_.takeNew();
        const bool folderInPlace = std::string_view(c.name) == "a folder in its place";
        if (folderInPlace) {
            fs::create_directories(file_ / "inside");
        } else {
            std::ofstream(file_, std::ios::binary) << c.content;
        }

        std::size_t warningsBefore = warnings().size();
        engine::Preferences prefs(file_, log_);
        EXPECT_TRUE(prefs.entries().empty());
        auto lines = warnings();
        ASSERT_EQ(lines.size(), warningsBefore + 1);
        auto aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(lines.back().find(file_.string()), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(aside[0].string()), std::string::npos) << lines.back();
        if (folderInPlace) {
            EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
        } else {
            auto kept = engine::readFile(aside[0], 64 << 20);
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(std::string(kept->begin(), kept->end()), c.content);
        }

        // Once the bad store is out of the way its path can be written again, and reopening must
        // add no second warning.
        prefs.setString("DownloadStatus", "Complete");
        engine::Preferences reopened(file_, log_);
        EXPECT_EQ(reopened.getString("DownloadStatus"), "Complete");
        EXPECT_EQ(warnings().size(), warningsBefore + 1);
    }
}

TEST_F(PreferencesTest, TwoBadStoresInOneSecondAreBothKept) {
    for (const char* content : {"first bad", "second bad"}) {
        // The temporary stream closes at the end of the statement, so the text is written before
        // the store opens. Opening alone sets it aside; no read is needed.
        std::ofstream(file_) << content;
        engine::Preferences prefs(file_, log_);
    }
    EXPECT_EQ(setAsideFiles().size(), 2u);
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheValueForThisRunAndTheNextWriteSavesIt) {
    engine::Preferences prefs(file_, log_);
    prefs.setString("USERID", "first");

    // A non-empty folder where the store should be makes every write fail.
    fs::remove(file_);
    fs::create_directories(file_ / "blocker");
    prefs.setString("GoogleLogin", "true");
    EXPECT_EQ(prefs.getString("GoogleLogin"), "true");
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("GoogleLogin"), std::string::npos) << warnings()[0];

    fs::remove_all(file_);
    // Saving one key writes the whole store: USERID went with the deleted file and GoogleLogin
    // never reached it, yet both come back along with Coins.
    prefs.setInt("Coins", 5);
    engine::Preferences reopened(file_, log_);
    EXPECT_EQ(reopened.getString("USERID"), "first");
    EXPECT_EQ(reopened.getString("GoogleLogin"), "true");
    EXPECT_EQ(reopened.getInt("Coins"), 5);
}

// A kill at any moment of a write leaves a complete store: the one before the write or the
// one after it. The child counts up, writing a payload that belongs to its count each time.
TEST_F(PreferencesTest, AKillDuringWritesLeavesTheOldOrTheNewStore) {
    // One letter repeated over 16 KiB, chosen by the count: payload(1) is 1, a colon and 16384
    // times b. A mix of two writes would match no count.
    auto payload = [](int n) {
        return std::to_string(n) + ":" + std::string(16 * 1024, static_cast<char>('a' + n % 26));
    };
    std::mt19937 random(20240601);
    // On a busy machine one flushed write can take longer than the first kill window: a kill
    // that found no new write widens the window, so the kills keep landing inside writes.
    int killWindowMicroseconds = 15000;

    int lastCount = 0;
    for (int kill = 0; kill < 50; ++kill) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this block: it writes until it is killed, so it runs none of
            // the checks below.
            engine::Log childLog;
            engine::Preferences prefs(file_, childLog);
            for (int n = prefs.getInt("count") + 1;; ++n) {
                // The payload must go first: a kill between the two writes then leaves, say, count
                // 7 with payload 8, which the check below accepts.
                prefs.setString("payload", payload(n));
                prefs.setInt("count", n);
            }
        }
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, killWindowMicroseconds)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that nothing writes to the store while it is
        // read here.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        engine::Preferences prefs(file_, log_);
        ASSERT_TRUE(warnings().empty()) << "after kill " << kill << ": " << warnings()[0];
        int count = prefs.getInt("count");
        std::string text = prefs.getString("payload");
        ASSERT_GE(count, lastCount) << "a finished write was lost";
        // The payload of a count is written just before the count itself.
        ASSERT_TRUE(count == 0 ? (text.empty() || text == payload(1))
                               : (text == payload(count) || text == payload(count + 1)))
            << "count " << count << " with payload " << text.substr(0, 12);
        // From 15 ms the window doubles to 30, 60 and so on, up to one second.
        if (count == lastCount) killWindowMicroseconds = std::min(2 * killWindowMicroseconds, 1'000'000);
        lastCount = count;
    }
    EXPECT_GT(lastCount, 0) << "the child never finished a write; the kills proved nothing";
}

}  // namespace
