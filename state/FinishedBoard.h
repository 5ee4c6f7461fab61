#pragma once
// One board as it ended, won or lost: where it was played, how it went, and enough to play
// it again press for press (its deal and its presses with their board times). The board
// builds it at its end; the record store keeps it as statistics and as a replay.

#include <string>
#include <vector>

#include "platform/play/PressLog.h"

/// One press on a tile, at the board time it was judged.
using BoardPress = play::TimedPress;

struct FinishedBoard {
    std::string mode;       ///< the game mode's name ("NoTimeLimit", ...)
    int level = 0;          ///< 1-10; the level whose board the day's board uses for a daily one
    std::string dailyDate;  ///< "YYYY-MM-DD" for the day's board, empty for a level
    bool won = false;
    int score = 0;
    int stars = 0;       ///< 1-3 for a win, 0 for a loss
    double seconds = 0;  ///< board time from the first press to the last
    /// Per tile (by child index) the picture it was dealt: an index into the picture list
    /// the board dealt from; an index past that list stands for that numbered face.
    std::vector<int> deal;
    std::vector<BoardPress> presses;
    float timerValue = 0;    ///< the countdown's full time as the board started (boosts included)
    int noOfMoves = 0;       ///< the move budget as the board started (boosts included)
    std::string finishedAt;  ///< UTC wall-clock time of the end, "YYYY-MM-DDTHH:MM:SSZ"

    int pressCount() const { return static_cast<int>(presses.size()); }
};
