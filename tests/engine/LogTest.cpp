/*
 * Checks the log from both ends: the lines kept in memory and the file that can be opened beside
 * them. Messages are formatted with a level in front; takeNew hands out what has arrived since its
 * last call, while lines and contains look at what is still kept. The tests also cover the bound
 * on memory, writers on several threads, and reading the file back after the log is gone.
 */
#include "engine/Log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

using engine::Log;
using Lines = std::vector<std::string>;

TEST(LogTest, TakeNewHandsOutEachLineOnceWithItsLevel) {
    Log log;
    log.info("menu shown");
    log.warning("picture {} missing", 7);
    log.error("download failed: {}", "timeout");
    EXPECT_EQ(log.takeNew(),
              (Lines{"[info] menu shown", "[warning] picture 7 missing", "[error] download failed: timeout"}));
    EXPECT_EQ(log.takeNew(), Lines{});

    log.info("again");
    EXPECT_EQ(log.takeNew(), (Lines{"[info] again"}));
}

TEST(LogTest, ContainsSearchesEveryKeptLineAlsoAfterTakeNew) {
    Log log;
    log.error("level 3 record corrupt");
    // Taking the lines marks them as handed out but does not remove them from what contains and
    // lines see.
    log.takeNew();
    EXPECT_TRUE(log.contains("record corrupt"));
    EXPECT_TRUE(log.contains("[error] level 3"));
    EXPECT_FALSE(log.contains("level 4"));
    EXPECT_EQ(log.lines(), (Lines{"[error] level 3 record corrupt"}));
}

TEST(LogTest, TheMemoryIsBoundedAndKeepsTheNewestLines) {
    Log log;
    constexpr int kWritten = 50000;
    for (int i = 0; i < kWritten; ++i) log.info("line {}", i);
    const Lines kept = log.lines();
    EXPECT_LT(kept.size(), static_cast<std::size_t>(kWritten));
    EXPECT_EQ(kept.back(), "[info] line 49999");
    EXPECT_NE(kept.front(), "[info] line 0");
    EXPECT_LE(log.takeNew().size(), kept.size());
}

TEST(LogTest, LinesFromManyThreadsAllArrive) {
    Log log;
    {
        // The threads join when this scope ends, so the count below sees four times 250 finished
        // writes.
        std::vector<std::jthread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&log, t] {
                for (int i = 0; i < 250; ++i) log.info("thread {} line {}", t, i);
            });
        }
    }
    EXPECT_EQ(log.takeNew().size(), 1000u);
}

TEST(LogTest, AnOpenedFileReceivesTheLines) {
    const testsupport::TempFolder folder("log");
    const auto file = folder / "data" / "logs" / "lumapip.log";
    {
        Log log;
        log.openFile(file);
        log.warning("stored to file");
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[warning] stored to file"), std::string::npos);
}

}  // namespace
