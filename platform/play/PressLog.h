#pragma once
// A board's presses with their times, as a day's entry carries them, and the judgement of
// such a list on the board it claims to win: the figures it comes to, or why no player
// could have pressed it. The game writes its entry's figures from this judgement and the
// server stores its own from the same one, so the two agree to the millisecond.
//
// As text: one "TILE@MS" per press, in press order, separated by spaces; MS is the board
// time of the press in whole milliseconds ("4@0 9@620 4@1310").

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/play/Levels.h"

namespace play {

/// One press on a tile, at the board time it was judged.
struct TimedPress {
    int tile = 0;  ///< the tile's index on the board
    /// Seconds of game time since the board started, leaving out the time the board stood
    /// paused: a replay pressed at these times sees the clock read what the player saw.
    double seconds = 0;

    bool operator==(const TimedPress&) const = default;
};

/// The shortest time a press takes on average over a board: a frame of the fastest screens
/// the game runs on. Two presses may share a frame (a frame that stalls hands over the taps
/// made meanwhile together), but no finger keeps up a press a frame over a whole board.
inline constexpr double kShortestMeanPressSeconds = 0.010;
/// Presses a day's entry may carry, and the longest board time it may reach (a year).
inline constexpr std::size_t kMostPresses = 10000;
inline constexpr double kLongestBoardSeconds = 365.0 * 24 * 3600;

std::string pressesText(const std::vector<TimedPress>& presses);
/// The presses of a text as pressesText writes it, or why it is not one.
std::variant<std::vector<TimedPress>, std::string> pressesFromText(std::string_view text);

/// What a winning list of presses comes to.
struct WonBoard {
    int score = 0;
    int moves = 0;       ///< presses
    double seconds = 0;  ///< board time from the first press to the last
};

/// The figures of `presses` on the board dealt `faces` (per tile its picture) within
/// `budget`, or why they cannot be a win there: a press on a tile that cannot take one, a
/// press before the one before it, presses faster on average than a press a frame, presses
/// past the board's win or its budget, or presses that stop short of the win.
std::variant<WonBoard, std::string> judgeWin(const std::vector<int>& faces, const std::vector<TimedPress>& presses,
                                             const Budget& budget);

}  // namespace play
