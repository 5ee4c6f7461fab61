// The board's rules apart from anything drawn: what each press does, the score with its
// doubling streak, and the win, on small boards whose pairs are easy to read.

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/play/BoardPlay.h"
#include "platform/play/Levels.h"

namespace {

using play::BoardPlay;
using Kind = play::PressOutcome::Kind;

// Eight tiles: 0-4, 1-5, 2-6 and 3-7 are the pairs.
const std::vector<int> kEight = {0, 1, 2, 3, 0, 1, 2, 3};

TEST(BoardPlay, PressesScoreWithTheStreakAndWinOnceEveryTileIsMatched) {
    struct Case {
        const char* what;
        std::vector<int> presses;
        std::string kinds;  // per press: o opened, m missed, M matched, x refused
        int score;
        int pairsFound;
        bool won;
    };
    const Case cases[] = {
        {"every pair in one streak", {0, 4, 1, 5, 2, 6, 3, 7}, "oMoMoMoM", 16, 4, true},
        {"a miss first: the streak starts after it", {0, 1, 2, 6, 0, 4, 1, 5, 3, 7}, "omoMoMoMoM", 16, 4, true},
        {"a miss after two matches ends the streak", {0, 4, 1, 5, 2, 3, 6, 2, 3, 7}, "oMoMomoMoM", 12, 4, true},
        {"the miss stays up: its tiles take no press", {0, 1, 0, 1}, "omxx", 0, 0, false},
        {"the third press turns the miss back", {0, 1, 2, 0}, "omom", 0, 0, false},
        {"a face-up tile, a matched one, none on the board", {0, 0, 4, 4, -1, 8}, "oxMxxx", 2, 1, false},
        {"nothing after the win", {0, 4, 1, 5, 2, 6, 3, 7, 0}, "oMoMoMoMx", 16, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardPlay board(kEight);
        std::string kinds;
        for (int tile : c.presses) {
            switch (board.press(tile).kind) {
                case Kind::Opened:
                    kinds += 'o';
                    break;
                case Kind::Missed:
                    kinds += 'm';
                    break;
                case Kind::Matched:
                    kinds += 'M';
                    break;
                case Kind::Refused:
                    kinds += 'x';
                    break;
            }
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(board.score(), c.score);
        EXPECT_EQ(board.pairsFound(), c.pairsFound);
        EXPECT_EQ(board.won(), c.won);
        EXPECT_EQ(board.presses(),
                  static_cast<int>(std::count_if(kinds.begin(), kinds.end(), [](char k) { return k != 'x'; })));
    }
}

TEST(BoardPlay, APressAfterAMissNamesThePairItTurnsBackAndAMatchItsPartner) {
    BoardPlay board(kEight);
    board.press(0);
    EXPECT_EQ(board.press(1).partner, 0);
    const play::PressOutcome next = board.press(4);
    EXPECT_EQ(next.kind, Kind::Opened);
    EXPECT_EQ(next.turnedBack, (std::array<int, 2>{0, 1}));
    EXPECT_EQ(board.press(0).partner, 4);
}

// The best play of every level's board scores the highest score the level allows, the
// doubling stopping at the largest int on the biggest boards rather than wrapping.
TEST(BoardPlay, TheBestPlayOfEachLevelScoresItsHighestScore) {
    for (const play::LevelBoard& level : play::kLevelBoards) {
        SCOPED_TRACE("level " + std::to_string(level.level));
        std::vector<int> faces;
        for (int t = 0; t < level.tiles(); ++t) faces.push_back(t % level.pairs());
        BoardPlay board(faces);
        for (int p = 0; p < level.pairs(); ++p) {
            board.press(p);
            board.press(p + level.pairs());
        }
        ASSERT_TRUE(board.won());
        EXPECT_EQ(board.score(), play::highestScore(level.pairs()));
        EXPECT_GT(board.score(), 0);
    }
    EXPECT_EQ(play::highestScore(32), INT_MAX);
    EXPECT_EQ(play::highestScore(30), 1 << 30);
}

}  // namespace
