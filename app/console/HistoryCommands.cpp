// The commands of the finished boards: the statistics, the kept replays, playing one back
// headless, and the day's board of a mode.

#include <cmath>
#include <string>

#include "app/console/Console.h"
#include "app/console/GameBoard.h"
#include "board/DailyDate.h"
#include "board/GridHandller.h"
#include "data/BoardHistory.h"
#include "data/DatabaseManager.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "scenes/BoardTemplates.h"
#include "scenes/DailyStart.h"
#include "state/GameMode.h"
#include "state/Globals.h"

namespace app {

namespace {

BoardHistory& history() {
    DatabaseManager* manager = DatabaseManager::instance();
    DataService* store = manager ? manager->dataService() : nullptr;
    if (!store) throw CommandError("there is no record store in this run (see log)");
    return store->history();
}

template <class T>
Json optionalJson(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json statsJson(const BoardStats& row) {
    return Json{{"played", row.played},
                {"won", row.won},
                {"lost", row.lost},
                {"winRate", row.winRate()},
                {"bestScore", optionalJson(row.bestScore)},
                {"lastScore", row.lastScore},
                {"bestSeconds", optionalJson(row.bestSeconds)},
                {"fewestPresses", optionalJson(row.fewestPresses)},
                {"streak", row.streak},
                {"bestStreak", row.bestStreak}};
}

// Per mode: its levels' rows (level 1 first) and its daily boards' row, then none for a
// mode with no board played yet.
Json stats(ConsoleContext&, const Arguments& args) {
    needArguments(args, 0);
    auto rows = history().stats();
    if (!rows) throw CommandError("the statistics cannot be read (see log)");
    Json modes = Json::object();
    for (const GameMode* mode : kGameModes) {
        Json levels = Json::array();
        Json daily = nullptr;
        for (const BoardStats& row : *rows) {
            if (row.mode != mode->name) continue;
            if (row.daily()) {
                daily = statsJson(row);
            } else {
                Json entry = statsJson(row);
                entry["level"] = row.level;
                levels.push_back(std::move(entry));
            }
        }
        modes[std::string(mode->name)] = Json{{"levels", levels}, {"daily", daily}};
    }
    return Json{{"modes", modes}};
}

Json replays(ConsoleContext&, const Arguments& args) {
    needArguments(args, 0);
    auto kept = history().replays();
    if (!kept) throw CommandError("the replays cannot be read (see log)");
    Json list = Json::array();
    for (const ReplaySummary& replay : *kept) {
        list.push_back(Json{{"id", replay.id},
                            {"mode", replay.mode},
                            {"level", replay.level},
                            {"dailyDate", replay.dailyDate},
                            {"won", replay.won},
                            {"score", replay.score},
                            {"stars", replay.stars},
                            {"presses", replay.presses},
                            {"finishedAt", replay.finishedAt}});
    }
    return Json{{"replays", list}};
}

Json resultJson(const FinishedBoard& board) {
    return Json{{"won", board.won}, {"score", board.score}, {"stars", board.stars}, {"presses", board.pressCount()}};
}

bool samePresses(const FinishedBoard& a, const FinishedBoard& b) {
    if (a.presses.size() != b.presses.size()) return false;
    for (std::size_t i = 0; i < a.presses.size(); ++i) {
        if (a.presses[i].tile != b.presses[i].tile) return false;
        if (std::abs(a.presses[i].seconds - b.presses[i].seconds) > 1e-6) return false;
    }
    return true;
}

// Plays the recorded presses on a board dealt as the recorded one, each in the frame whose
// board time reaches the recorded time, then lets the board end (a countdown may still run out).
Json replay(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const int id = parseInt(args[0], "ID");
    std::optional<FinishedBoard> recorded = history().replay(id);
    if (!recorded) throw CommandError("there is no replay " + std::to_string(id) + " (see `replays`)");
    const GameMode* mode = gameModeNamed(recorded->mode);
    const scenes::BoardTemplate* level = scenes::boardForLevel(recorded->level);
    if (!mode || !level) throw CommandError("replay " + std::to_string(id) + " is of no board of this game");

    Globals::gameMode = recorded->mode;
    Globals::levelNo = recorded->level;
    Globals::gridSize = level->gridName;
    BoardPlan plan;
    plan.deal = recorded->deal;
    plan.dailyDate = recorded->dailyDate;
    plan.replay = true;
    plan.timerValue = recorded->timerValue;
    plan.noOfMoves = recorded->noOfMoves;
    Globals::nextBoard = std::move(plan);
    const engine::Handle<GridHandller> board(&startGameBoard(ctx));

    const double frame = 1.0 / 60;
    for (const BoardPress& press : recorded->presses) {
        const auto patience = static_cast<std::uint64_t>(press.seconds / frame) + 600;
        ctx.engine.runUntil(
            [&] { return !board || board->levelOver() || board->recorder().boardSeconds() >= press.seconds - 1e-9; },
            patience);
        if (!board || board->levelOver()) break;
        engine::GameObject* tile =
            press.tile >= 0 && static_cast<std::size_t>(press.tile) < board->gameObject().childCount()
                ? board->gameObject().child(static_cast<std::size_t>(press.tile))
                : nullptr;
        auto* button = tile ? tile->getComponent<engine::Button>() : nullptr;
        if (!button || !button->pressable) break;  // the replay no longer fits the board: the answer says so
        ctx.engine.queuePress(*button);
        ctx.engine.runFrame();
    }
    const auto patience = static_cast<std::uint64_t>(std::max(0.0f, recorded->timerValue) * 60) + 600;
    ctx.engine.runUntil([&] { return !board || board->finishedBoard().has_value(); }, patience);
    if (!board || !board->finishedBoard()) {
        throw CommandError("replay " + std::to_string(id) + " did not come to an end",
                           Json{{"recorded", resultJson(*recorded)}});
    }
    const FinishedBoard& played = *board->finishedBoard();
    Json answer = resultJson(played);
    answer["id"] = id;
    answer["recorded"] = resultJson(*recorded);
    answer["same"] = played.won == recorded->won && played.score == recorded->score &&
                     played.stars == recorded->stars && samePresses(played, *recorded);
    return answer;
}

Json daily(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const GameMode* mode = gameModeNamed(args[0]);
    if (!mode) throw CommandError("MODE must be NoTimeLimit, TimeChallenge or LimitedTries");
    const scenes::DailyChoice choice = scenes::chooseDailyBoard(*mode);
    startGameBoard(ctx);
    return Json{{"scene", "GameScene"},  {"date", choice.date},         {"mode", std::string(mode->name)},
                {"level", choice.level}, {"gridSize", choice.gridName}, {"deal", choice.deal}};
}

}  // namespace

void addHistoryCommands(Console& console) {
    console.add({"stats", "stats",
                 "per mode, each level's and the daily boards' played, won, lost, winRate, bestScore, lastScore, "
                 "bestSeconds, fewestPresses, streak and bestStreak",
                 stats});
    console.add({"replays", "replays",
                 "the kept replays, newest first (id, mode, level, dailyDate, won, score, stars, presses, finishedAt)",
                 replays});
    console.add({"replay", "replay ID",
                 "plays that replay on its board; answers the won, score, stars and presses it came to, the recorded "
                 "ones, and whether they are the same",
                 replay});
    console.add(
        {"daily", "daily MODE",
         R"(the day's board of that mode (the date of --date, or today in UTC); answers {"scene","date","mode","level","gridSize","deal"})",
         daily});
}

}  // namespace app
