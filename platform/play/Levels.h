#pragma once
// The ten levels' boards as the rules see them: their size and their budgets. The game builds
// its boards from this table, and the server bounds what a board can yield by it, so the two
// never disagree about a level.
//
// The budgets were measured with simulated players (tests/game/board/PlayerSimulationTest.cpp):
// a player who remembers every face it has seen never needs more than 4 x pairs - 2 presses.
// The move budgets are that, plus a tenth for players who forget, made even. The countdowns
// give a quarter more than that worst case at a press a second, rounded up to five seconds.
// Level 1 gets the bare figures (10 presses, 12 s): three pairs are so few that random
// presses win a quarter of its boards even so.

#include <array>
#include <climits>
#include <optional>
#include <string_view>

namespace play {

struct LevelBoard {
    int level;
    int rows;
    int columns;
    int noOfMoves;     ///< presses allowed in "LimitedTries"; even, since a pair takes two
    float timerValue;  ///< seconds of a "TimeChallenge" countdown

    constexpr int tiles() const { return rows * columns; }
    constexpr int pairs() const { return tiles() / 2; }
};

inline constexpr std::array<LevelBoard, 10> kLevelBoards{{
    //  level rows cols moves time
    {1, 3, 2, 10, 12},
    {2, 4, 3, 26, 30},
    {3, 4, 4, 34, 40},
    {4, 5, 4, 42, 50},
    {5, 6, 5, 64, 75},
    {6, 6, 6, 78, 90},
    {7, 7, 6, 92, 105},
    {8, 8, 6, 104, 120},
    {9, 8, 7, 122, 140},
    {10, 8, 8, 140, 160},
}};

/// The pictures a board is dealt from.
inline constexpr int kPictureCount = 32;
/// What the boosts add to a board's budgets.
inline constexpr float kTimeBoostSeconds = 10;
inline constexpr int kMovesBoost = 5;

/// The board of a level, 1-10; nullptr outside.
constexpr const LevelBoard* levelBoard(int level) {
    return level >= 1 && level <= static_cast<int>(kLevelBoards.size())
               ? &kLevelBoards[static_cast<std::size_t>(level - 1)]
               : nullptr;
}

/// The highest score a board of `pairs` pairs can give: every pair in one streak, the score
/// doubling from the second match on, and stopping at the largest int.
constexpr int highestScore(int pairs) { return pairs >= 31 ? INT_MAX : (pairs <= 0 ? 0 : 1 << pairs); }

/// What limits a board besides its pairs, by game mode: presses, seconds from the first
/// press, or nothing. The boosts are counted in, since the player may have bought them.
struct Budget {
    std::optional<int> presses;
    std::optional<double> seconds;
};
/// The budget of a level's board in the mode named `mode` ("NoTimeLimit", "TimeChallenge",
/// "LimitedTries"); none for an unknown mode or level.
std::optional<Budget> budgetOf(std::string_view mode, int level);

}  // namespace play
