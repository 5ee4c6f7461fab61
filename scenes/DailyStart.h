#pragma once
// Setting up the day's board of a mode before the game scene loads: the level's board
// template, its mode, and the day's deal handed to the board through Globals::nextBoard.
// The menu's daily buttons and the console's `daily` both start it here.

#include <string>
#include <vector>

struct GameMode;

namespace scenes {

struct DailyChoice {
    std::string date;  ///< "YYYY-MM-DD"
    int level = 0;
    std::string gridName;
    std::vector<int> deal;
};

/// The day's board of `mode` for `date`, without touching the global state.
DailyChoice dailyChoice(const GameMode& mode, const std::string& date);
/// Choose today's (DailyDate) board of `mode` for the next game scene.
DailyChoice chooseDailyBoard(const GameMode& mode);

}  // namespace scenes
