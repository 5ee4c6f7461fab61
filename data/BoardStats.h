#pragma once
// The statistics of one mode's boards of one level, or of the mode's daily boards.

#include <optional>
#include <string>

struct BoardStats {
    /// The Level of the row that gathers a mode's daily boards.
    static constexpr int kDailyLevel = 0;

    std::string mode;
    int level = 0;  ///< 1-10, or kDailyLevel
    int played = 0;
    int won = 0;
    int lost = 0;
    std::optional<int> bestScore;  ///< of a won board; none before the first win
    int lastScore = 0;             ///< of the last board, won or lost
    std::optional<double> bestSeconds;
    std::optional<int> fewestPresses;
    int streak = 0;      ///< wins in a row up to the last board
    int bestStreak = 0;  ///< the longest run of wins so far

    /// Won boards per played board, 0 before the first.
    double winRate() const { return played > 0 ? static_cast<double>(won) / played : 0.0; }
    bool daily() const { return level == kDailyLevel; }
};
