#pragma once
// What the next board is to be instead of a fresh random one: a given deal (the day's
// board, a replay), the day's date, and a replay's own budgets and presses. The menu or the
// console sets it before the game scene loads; the board takes it when it deals, so that it
// serves one board only.

#include <optional>
#include <string>
#include <vector>

#include "state/FinishedBoard.h"

struct BoardPlan {
    /// Per tile (by child index) the picture to deal, as in FinishedBoard::deal.
    std::vector<int> deal;
    std::string dailyDate;  ///< "YYYY-MM-DD" when the board is that day's board
    /// A replay: the board is played back, and its end keeps no record, statistics or replay.
    bool replay = false;
    std::optional<float> timerValue;  ///< a replay's countdown, in place of the template's
    std::optional<int> noOfMoves;     ///< a replay's move budget, in place of the template's
    /// A replay's presses, made by the board's ReplayPlayer at their board times.
    std::vector<BoardPress> presses;

    /// The plan of a replay of `board`: its deal, date, budgets and presses.
    static BoardPlan replayOf(const FinishedBoard& board) {
        return {board.deal, board.dailyDate, true, board.timerValue, board.noOfMoves, board.presses};
    }
};
