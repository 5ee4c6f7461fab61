/*
 * Works out the day's board from the date and the mode's name. dailyChoice only computes;
 * chooseDailyBoard calls it for today and writes the globals, so it has to run before the game
 * scene loads.
 */
#include "scenes/DailyStart.h"

#include "content/FetchTextures.h"
#include "platform/play/DailyBoard.h"
#include "scenes/BoardTemplates.h"
#include "state/DailyDate.h"
#include "state/GameMode.h"
#include "state/Globals.h"

namespace scenes {

DailyChoice dailyChoice(const GameMode& mode, const std::string& date) {
    const play::DailyBoard daily(date, mode.name);
    const BoardTemplate* board = boardForLevel(daily.level());
    // The day's levels are all boards of the game, so there is always a template.
    DailyChoice choice{date, daily.level(), board ? board->gridName : "", {}};
    // Dealt for the template's own size: a 4 x 4 board asks for 16 tiles and 8 pairs.
    if (board) choice.deal = daily.deal(board->tiles(), board->pairs(), FetchTextures::kPictureCount);
    return choice;
}

DailyChoice chooseDailyBoard(const GameMode& mode) {
    DailyChoice choice = dailyChoice(mode, DailyDate::today());
    Globals::gameMode = std::string(mode.name);
    Globals::levelNo = choice.level;
    Globals::gridSize = choice.gridName;
    BoardPlan plan;
    // Copied rather than moved, since choice is still returned whole.
    plan.deal = choice.deal;
    plan.dailyDate = choice.date;
    Globals::nextBoard = std::move(plan);
    return choice;
}

}  // namespace scenes
