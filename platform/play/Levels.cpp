/*
 * Looks up a level's limits by mode, boosts included: level 3 allows 39 presses in "LimitedTries"
 * and 50 seconds in "TimeChallenge".
 */
#include "platform/play/Levels.h"

namespace play {

std::optional<Budget> budgetOf(std::string_view mode, int level) {
    const LevelBoard* board = levelBoard(level);
    if (!board) return std::nullopt;
    // An empty Budget means no limit, unlike nullopt.
    if (mode == "NoTimeLimit") return Budget{};
    if (mode == "TimeChallenge") return Budget{std::nullopt, board->timerValue + kTimeBoostSeconds};
    if (mode == "LimitedTries") return Budget{board->noOfMoves + kMovesBoost, std::nullopt};
    return std::nullopt;
}

}  // namespace play
