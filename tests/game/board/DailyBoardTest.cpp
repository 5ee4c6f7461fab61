// The day's board follows from the date and the mode alone. The deals of one date are held
// here as a fixture: a change to the generator, the board templates or the picture count
// that would give players a different board on that day fails this test.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/play/DailyBoard.h"
#include "scenes/BoardTemplates.h"
#include "scenes/DailyStart.h"
#include "state/DailyDate.h"
#include "state/GameMode.h"

namespace {

using play::DailyBoard;

// Holds the daily board to recorded values and to general rules. The first two tests call
// scenes::dailyChoice, which turns a mode and a date string into a level, a grid name and a list
// of picture numbers: one compares with fixed deals, the other checks what must be true of other
// dates too. The generator test pins the hash, the random draws and the text the seed is made
// from. The DailyDate tests cover which strings count as dates and the fixed date, which outlives
// the call that sets it and so has to be lifted again.
TEST(DailyBoard, TheDealsOfALeapDayAreTheRecordedOnes) {
    const struct {
        const GameMode* mode;
        int level;
        const char* grid;
        std::vector<int> deal;
    } fixture[] = {
        {&GameMode::NoTimeLimit, 5, "Grid6x5", {6,  17, 17, 13, 4,  31, 14, 5,  4, 18, 18, 29, 21, 30, 27,
                                                21, 31, 14, 29, 30, 26, 6,  10, 9, 13, 5,  26, 9,  27, 10}},
        {&GameMode::TimeChallenge, 4, "Grid5X4", {3, 21, 16, 5,  16, 31, 13, 30, 9,  5,
                                                  3, 14, 9,  31, 13, 14, 30, 21, 24, 24}},
        {&GameMode::LimitedTries, 4, "Grid5X4", {10, 3, 13, 14, 30, 5,  17, 17, 18, 23,
                                                 30, 3, 23, 16, 16, 14, 18, 13, 10, 5}},
    };
    for (const auto& day : fixture) {
        SCOPED_TRACE(std::string(day.mode->name));
        const scenes::DailyChoice choice = scenes::dailyChoice(*day.mode, "2024-02-29");
        EXPECT_EQ(choice.level, day.level);
        EXPECT_EQ(choice.gridName, std::string(day.grid));
        // Compared position by position, so the same pictures on other tiles fail as well.
        EXPECT_EQ(choice.deal, day.deal);
    }
}

TEST(DailyBoard, EveryDayDealsWholePairsOfDistinctPicturesOnItsBoard) {
    std::set<std::vector<int>> deals;
    for (const char* date : {"2024-02-29", "2024-03-01", "2026-12-25", "2027-01-01", "2099-12-31"}) {
        for (const GameMode* mode : kGameModes) {
            SCOPED_TRACE(std::string(date) + "/" + std::string(mode->name));
            const scenes::DailyChoice choice = scenes::dailyChoice(*mode, date);
            ASSERT_GE(choice.level, DailyBoard::kFirstLevel);
            ASSERT_LE(choice.level, DailyBoard::kLastLevel);
            const scenes::BoardTemplate* board = scenes::boardForLevel(choice.level);
            ASSERT_NE(board, nullptr);
            ASSERT_EQ(choice.deal.size(), static_cast<std::size_t>(board->tiles()));
            // Tiles counted per picture number. As many entries as pairs, with two tiles in each,
            // proves a whole deal: 30 tiles must give 15 pictures.
            std::map<int, int> tilesOf;
            for (int picture : choice.deal) {
                EXPECT_GE(picture, 0);
                EXPECT_LT(picture, 32);
                ++tilesOf[picture];
            }
            EXPECT_EQ(tilesOf.size(), static_cast<std::size_t>(board->pairs()));
            for (const auto& [picture, tiles] : tilesOf) EXPECT_EQ(tiles, 2) << "picture " << picture;
            EXPECT_EQ(scenes::dailyChoice(*mode, date).deal, choice.deal) << "the same deal every time";
            deals.insert(choice.deal);
        }
    }
    // Five dates in three modes make 15 deals. The set merges equal ones, so a smaller size means
    // two boards came out the same.
    EXPECT_EQ(deals.size(), 15u) << "each date and mode deals a board of its own";
}

TEST(DailyBoard, TheGeneratorIsTheDocumentedOne) {
    // FNV-1a's published check value, and SplitMix64's first outputs from seed 0 as its author gives them.
    EXPECT_EQ(DailyBoard::fnv1a64(""), 0xcbf29ce484222325ULL);
    // A single byte runs the xor and multiply step once, which is enough to tell FNV-1a from
    // FNV-1, where the two are swapped.
    EXPECT_EQ(DailyBoard::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    DailyBoard::SplitMix64 draws(0);
    EXPECT_EQ(draws.next(), 0xe220a8397b1dcdafULL);
    // The second draw shows that the state moves on between calls.
    EXPECT_EQ(draws.next(), 0x6e789e6aa1b965f4ULL);
    // The mode's name is part of the seed, so renaming a mode or changing the separator would
    // change its deals.
    EXPECT_EQ(DailyBoard("2024-02-29", "NoTimeLimit").seed(), DailyBoard::fnv1a64("2024-02-29/NoTimeLimit"));
}

TEST(DailyDate, OnlyRealCalendarDatesAreDates) {
    const struct {
        const char* text;
        bool date;
    } cases[] = {{"2024-02-29", true},  {"2023-02-29", false}, {"2026-12-25", true},  {"2026-13-01", false},
                 {"2026-04-31", false}, {"2026-1-05", false},  {"26-12-2025", false}, {"2026-12-25x", false},
                 {"", false},           {"1969-12-31", false}, {"2026/12/25", false}, {"2026-12-00", false}};
    // A right shape is not enough: 2023-02-29 and 2026-04-31 fail on the length of their month,
    // and 1969-12-31 is refused although that day existed.
    for (const auto& c : cases) EXPECT_EQ(DailyDate::isDate(c.text), c.date) << c.text;
}

TEST(DailyDate, AFixedDateIsTodayUntilItIsLifted) {
    DailyDate::fix("2024-02-29");
    EXPECT_EQ(DailyDate::today(), "2024-02-29");
    DailyDate::fix("");
    // The real day differs from run to run, so only its form can be checked.
    EXPECT_TRUE(DailyDate::isDate(DailyDate::today()));
}

}  // namespace
