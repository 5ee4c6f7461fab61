// The commands of the finished boards: the statistics, the kept replays (played back headless
// or watched, shared, taken in from a file), and the day's board of a mode.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "app/console/Console.h"
#include "app/console/GameBoard.h"
#include "board/GridHandller.h"
#include "board/ReplayPlayer.h"
#include "data/BoardHistory.h"
#include "engine/Engine.h"
#include "scenes/DailyStart.h"
#include "screens/ParentalGate.h"
#include "screens/Replays.h"
#include "state/GameMode.h"

namespace app {

namespace {

// Turns a missing store into the command's error, so the callers below can use the reference
// without a null check of their own.
BoardHistory& history(ConsoleContext& ctx) {
    BoardHistory* kept = replays::history(ctx.engine);
    if (!kept) throw CommandError("there is no record store in this run (see log)");
    return *kept;
}

// An empty optional becomes JSON null instead of a dropped key, so a reader can tell "no value
// yet" from a real 0.
template <class T>
Json optionalJson(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Shared by level rows and daily rows, so it leaves the level out; stats() adds that key for level
// rows only.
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
Json stats(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    // Only a failed read is an error. A store with no rows passes, and each mode then gets an
    // empty levels array and a null daily.
    auto rows = history(ctx).stats();
    if (!rows) throw CommandError("the statistics cannot be read (see log)");
    Json modes = Json::object();
    // Looping over the known modes, not over the rows, gives a mode without rows its entry too. A
    // row whose mode matches none of them is left out.
    for (const GameMode* mode : kGameModes) {
        Json levels = Json::array();
        Json daily = nullptr;
        for (const BoardStats& row : *rows) {
            if (row.mode != mode->name) continue;
            if (row.daily()) {
                // There is one slot per mode, so this counts on at most one daily row for each; a
                // later one would replace it.
                daily = statsJson(row);
            } else {
                Json entry = statsJson(row);
                entry["level"] = row.level;
                // Nothing is sorted here: the levels come in the order the store gave its rows.
                levels.push_back(std::move(entry));
            }
        }
        modes[std::string(mode->name)] = Json{{"levels", levels}, {"daily", daily}};
    }
    return Json{{"modes", modes}};
}

Json listReplays(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    auto kept = history(ctx).replays();
    if (!kept) throw CommandError("the replays cannot be read (see log)");
    Json list = Json::array();
    // The store's order is kept as it is, and the "newest first" of the command's description
    // rests on it.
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

// Used for the played end and the recorded one alike, so a reader can compare the two key by key.
// The presses are given as a count, not as the list.
Json resultJson(const FinishedBoard& board) {
    return Json{{"won", board.won}, {"score", board.score}, {"stars", board.stars}, {"presses", board.pressCount()}};
}

// Order counts: press i is compared with press i, and the size check first keeps the index in
// range for both. Tiles must match exactly, times to within a millionth of a second: 2.0 and
// 2.0000005 agree, 2.0 and 2.00001 do not.
bool samePresses(const FinishedBoard& a, const FinishedBoard& b) {
    if (a.presses.size() != b.presses.size()) return false;
    for (std::size_t i = 0; i < a.presses.size(); ++i) {
        if (a.presses[i].tile != b.presses[i].tile) return false;
        if (std::abs(a.presses[i].seconds - b.presses[i].seconds) > 1e-6) return false;
    }
    return true;
}

// The kept replay of that id, or the command's error.
FinishedBoard keptReplay(ConsoleContext& ctx, const Arguments& args) {
    const int id = parseInt(args[0], "ID");
    std::optional<FinishedBoard> recorded = history(ctx).replay(id);
    if (!recorded) throw CommandError("there is no replay " + std::to_string(id) + " (see `replays`)");
    // Handed out by value, so the recording belongs to the caller and outlives the scene reload
    // and the frames that follow.
    return std::move(*recorded);
}

// prepare() has to come first, because startGameBoard() loads the scene for whatever level the
// global state names. When it refuses, no scene is loaded.
GridHandller& startReplay(ConsoleContext& ctx, const FinishedBoard& recorded) {
    if (!replays::prepare(ctx.engine, recorded)) throw CommandError("the replay is of no board of this game");
    return startGameBoard(ctx);
}

// The board's ReplayPlayer makes the recorded presses, each in the frame whose board time
// reaches its recorded time; then the board is let end (a countdown may still run out). The
// end the board came to, or none with why in *why.
std::optional<FinishedBoard> playToEnd(ConsoleContext& ctx, const FinishedBoard& recorded, std::string* why) {
    // Handles rather than plain references, since the frames run below may destroy the board; both
    // are tested again before each use.
    const engine::Handle<GridHandller> board(&startReplay(ctx, recorded));
    const engine::Handle<ReplayPlayer> player(board->gameObject().getComponent<ReplayPlayer>());
    // Takes the last press in the list as the latest one, so the presses must be in time order.
    // Without presses the wait rests on the timer alone.
    const double last = recorded.presses.empty() ? 0 : recorded.presses.back().seconds;
    // The limit in frames, 60 for each second plus 600 spare. A last press at 30 s with a timer of
    // 60 s gives 90 * 60 + 600 = 6000. A negative timer value counts as 0.
    const auto patience = static_cast<std::uint64_t>((last + std::max(0.0f, recorded.timerValue)) * 60) + 600;
    // The result is not needed: whether the board ended, vanished, broke its player or ran out of
    // frames is read from the handles afterwards.
    ctx.engine.runUntil([&] { return !board || board->finishedBoard().has_value() || (player && player->broken()); },
                        patience);
    // A finished board counts even if its player broke as well. *why is written only past this
    // point, so it means something only when none is returned.
    if (board && board->finishedBoard()) return board->finishedBoard();
    *why = player && player->broken() ? "did not come to an end: it stopped fitting its board (see log)"
                                      : "did not come to an end";
    return std::nullopt;
}

// The end alone is not enough: the same score reached by other presses is not the same.
bool sameEnd(const FinishedBoard& played, const FinishedBoard& recorded) {
    return played.won == recorded.won && played.score == recorded.score && played.stars == recorded.stars &&
           samePresses(played, recorded);
}

Json replay(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const FinishedBoard recorded = keptReplay(ctx, args);
    std::string why;
    const std::optional<FinishedBoard> played = playToEnd(ctx, recorded, &why);
    // Only a replay that reaches no end is an error, and the error carries the recorded result.
    // One that ends differently is still answered, with "same" false.
    if (!played) throw CommandError("replay " + args[0] + " " + why, Json{{"recorded", resultJson(recorded)}});
    Json answer = resultJson(*played);
    answer["id"] = parseInt(args[0], "ID");
    answer["recorded"] = resultJson(recorded);
    answer["same"] = sameEnd(*played, recorded);
    return answer;
}

// What the replay list's "Watch" does: the replay plays on the board at its own pace.
Json watch(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const FinishedBoard recorded = keptReplay(ctx, args);
    // Returns as soon as the board has started; the presses are made in the frames that run after
    // this command.
    startReplay(ctx, recorded);
    return Json{{"scene", "GameScene"}, {"replay", parseInt(args[0], "ID")}, {"presses", recorded.pressCount()}};
}

// What the replay list's "Share" does, the grown-ups' check included.
Json replayShare(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const int id = parseInt(args[0], "ID");
    // Called only for its error: an unknown id is reported as such before anything is shared. The
    // recording itself is dropped.
    keptReplay(ctx, args);
    if (!replays::share(ctx.engine, id)) throw CommandError("replay " + args[0] + " cannot be shared here (see log)");
    // Looked up after share(), so "asking" tells whether the check is open at this moment. A scene
    // without a gate answers false.
    auto* gate = ctx.engine.findComponent<ParentalGate>();
    return Json{{"sharing", id}, {"asking", gate != nullptr && gate->isAsking()}};
}

// A shared file is taken in only once its presses, played on its board as `replay` plays
// them, come to the end it claims; the board screen then shows that end.
Json replayImport(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    std::string error;
    const std::optional<ReplayFile> file = replays::readShared(ctx.engine, args[0], &error);
    if (!file) throw CommandError("the file is not taken: " + error);
    const FinishedBoard& board = file->board;
    std::string why;
    // This loads the game scene, so a refused file has still replaced the scene that was shown. A
    // file of no board of this game throws from in here, without the warning below.
    const std::optional<FinishedBoard> played = playToEnd(ctx, board, &why);
    // The empty case is tested first, since sameEnd() needs a played board.
    if (!played || !sameEnd(*played, board)) {
        const std::string refusal =
            played ? fmt::format("its presses end in a {} with score {} and {} stars, not as it says",
                                 played->won ? "win" : "loss", played->score, played->stars)
                   : "its presses " + why;
        ctx.engine.log().warning("the replay file {} is not taken: {}", args[0], refusal);
        throw CommandError("the file is not taken: " + refusal, Json{{"claimed", resultJson(board)}});
    }
    // Reached only after the presses gave the claimed end. Keeping the file can still fail, and
    // then no id is answered.
    const std::optional<int> id = replays::keepShared(ctx.engine, *file, args[0], &error);
    if (!id) throw CommandError("the file is not taken: " + error);
    return Json{{"id", *id},
                {"player", file->player},
                {"mode", board.mode},
                {"level", board.level},
                {"dailyDate", board.dailyDate},
                {"won", board.won},
                {"score", board.score},
                {"presses", board.pressCount()}};
}

Json daily(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const GameMode* mode = gameModeNamed(args[0]);
    if (!mode) throw CommandError("MODE must be NoTimeLimit, TimeChallenge or LimitedTries");
    // Chosen before the scene is loaded, as in startReplay(). The answer is built from this
    // choice, but only once the board has started.
    const scenes::DailyChoice choice = scenes::chooseDailyBoard(*mode);
    startGameBoard(ctx);
    return Json{{"scene", "GameScene"},  {"date", choice.date},         {"mode", std::string(mode->name)},
                {"level", choice.level}, {"gridSize", choice.gridName}, {"deal", choice.deal}};
}

}  // namespace

// The handlers above are private to this file and are reached only through these entries. The
// descriptions spell out the answers' keys by hand, so a key changed in a handler must be changed
// here too.
void addHistoryCommands(Console& console) {
    console.add({"stats", "stats",
                 "per mode, each level's and the daily boards' played, won, lost, winRate, bestScore, lastScore, "
                 "bestSeconds, fewestPresses, streak and bestStreak",
                 stats});
    console.add({"replays", "replays",
                 "the kept replays, newest first (id, mode, level, dailyDate, won, score, stars, presses, finishedAt)",
                 listReplays});
    console.add({"replay", "replay ID",
                 "plays that replay on its board; answers the won, score, stars and presses it came to, the recorded "
                 "ones, and whether they are the same",
                 replay});
    console.add(
        {"watch", "watch ID",
         R"(plays that replay on the board at its own pace, as the replay list's Watch does; answers {"scene","replay","presses"} once the board has started)",
         watch});
    console.add(
        {"replay-share", "replay-share ID",
         R"(shares that replay as a file, as the replay list's Share does (after the grown-ups' check when it is on); answers {"sharing","asking"})",
         replayShare});
    console.add(
        {"replay-import", "replay-import FILE",
         R"(plays a shared replay file's presses on its board and keeps it as the newest replay when they end as it says; answers {"id","player","mode","level","dailyDate","won","score","presses"})",
         replayImport});
    console.add(
        {"daily", "daily MODE",
         R"(the day's board of that mode (the date of --date, or today in UTC); answers {"scene","date","mode","level","gridSize","deal"})",
         daily});
}

}  // namespace app
