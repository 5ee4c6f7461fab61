/*
 * Takes finished boards from the record store to the game scene or into a shared file, and takes
 * shared files back into the store. Watching looks the board up by id, has it written into the
 * globals, and only then loads the scene; sharing hands a copy to the share component through the
 * gate. Taking a file in needs two calls in order, readShared and then keepShared, and both report
 * a failure through the same helper.
 */
#include "screens/Replays.h"

#include <iterator>
#include <system_error>

#include "data/BoardHistory.h"
#include "data/DatabaseManager.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "screens/UIHandller.h"
#include "services/NativeShareHandler.h"
#include "state/BoardPlan.h"
#include "state/GameMode.h"
#include "state/Globals.h"
#include "state/LevelTable.h"

namespace replays {

namespace {

std::string shareText(engine::Engine& engine, const FinishedBoard& board) {
    const std::string score = std::to_string(board.score);
    const std::string presses = std::to_string(board.pressCount());
    // A board with a date is named by it, any other by its level: level 3 with score 24 and 18
    // presses gives "level 3: 24 points in 18 presses". The sentence is translated before it is
    // filled in, so the catalog is asked for one fixed text whatever the numbers.
    if (!board.dailyDate.empty()) {
        return engine::fillIn(
            engine.translate("My Lumapip board of {}: {} points in {} presses. Open the file in Lumapip to watch it."),
            {board.dailyDate, score, presses});
    }
    return engine::fillIn(
        engine.translate(
            "My Lumapip board of level {}: {} points in {} presses. Open the file in Lumapip to watch it."),
        {std::to_string(board.level), score, presses});
}

}  // namespace

BoardHistory* history(engine::Engine& engine) {
    DatabaseManager* manager = DatabaseManager::instance();
    DataService* store = manager ? manager->dataService() : nullptr;
    if (!store) engine.log().warning("no record store in this run: no replays");
    return store ? &store->history() : nullptr;
}

bool prepare(engine::Engine& engine, const FinishedBoard& board) {
    const GameMode* mode = gameModeNamed(board.mode);
    // All checks come before the first write, so a refused board leaves the globals as they were.
    // The range also guards the table index below, where level 1 is entry 0.
    if (!mode || board.level < 1 || board.level > static_cast<int>(kLevelTable.size())) {
        engine.log().error("the replay of {} level {} is of no board of this game", board.mode, board.level);
        return false;
    }
    Globals::gameMode = board.mode;
    Globals::levelNo = board.level;
    Globals::gridSize = std::string(kLevelTable[static_cast<std::size_t>(board.level - 1)].buttonName);
    Globals::nextBoard = BoardPlan::replayOf(board);
    return true;
}

bool watch(engine::Engine& engine, int id) {
    BoardHistory* kept = history(engine);
    const std::optional<FinishedBoard> board = kept ? kept->replay(id) : std::nullopt;
    if (!board) {
        engine.log().warning("there is no replay {} to watch", id);
        return false;
    }
    // The globals have to be set before the scene is loaded; a refused board leaves the player on
    // the present screen.
    if (!prepare(engine, *board)) return false;
    engine.loadScene("GameScene");
    return true;
}

bool share(engine::Engine& engine, int id) {
    BoardHistory* kept = history(engine);
    std::optional<FinishedBoard> board = kept ? kept->replay(id) : std::nullopt;
    auto* ui = engine.findComponent<UIHandller>();
    auto* sheet = engine.findComponent<NativeShareHandler>();
    if (!board || !ui || !sheet) {
        engine.log().warning("replay {} cannot be shared: {}", id,
                             !board ? "there is no such replay" : "no share here");
        return false;
    }
    // The board is moved into the file here, so `board` must not be read below this line.
    ReplayFile file{std::move(*board), Globals::logedInUsername};
    // The gate may run this later or not at all, so the closure owns its file and tests the share
    // component again when it runs. The text is made then too, in the language in force at that
    // moment.
    ui->throughGate("ReplayShare", [sheet = engine::Handle<NativeShareHandler>(sheet), file = std::move(file)] {
        if (sheet) sheet->ShareReplay(file, shareText(sheet->engine(), file.board));
    });
    // True means that the request was passed on, not that anything was shared: the player can
    // still cancel the check.
    return true;
}

namespace {

// Says why a shared file is not taken, in the log and to the caller.
std::nullopt_t refuse(engine::Engine& engine, const std::filesystem::path& path, std::string why, std::string* error) {
    // Logged before the move below, which gives the text away. `error` is written without a test,
    // so it must point to a string.
    engine.log().warning("the replay file {} is not taken: {}", path.string(), why);
    *error = std::move(why);
    // A bare nullopt fits both callers, whose optionals hold different types.
    return std::nullopt;
}

}  // namespace

std::optional<ReplayFile> readShared(engine::Engine& engine, const std::filesystem::path& path, std::string* error) {
    // Read no more than a replay can be, whatever the file claims.
    std::string readError;
    const auto read = engine::readFile(path, ReplayFile::kMaxBytes, &readError);
    if (!read) return refuse(engine, path, readError, error);
    const std::string bytes(read->begin(), read->end());
    std::string why;
    std::optional<ReplayFile> file = ReplayFile::read(bytes, &why);
    if (!file) return refuse(engine, path, why, error);
    return file;
}

std::optional<int> keepShared(engine::Engine& engine, const ReplayFile& replay, const std::filesystem::path& path,
                              std::string* error) {
    BoardHistory* kept = history(engine);
    const std::optional<int> id = kept ? kept->keepReplay(replay.board) : std::nullopt;
    // A run without a store and a board the store turns down end here alike, with one message for
    // the caller; the log tells them apart.
    if (!id) return refuse(engine, path, "the record store cannot keep it (see log)", error);
    engine.log().info("the replay file {} is kept as replay {}", path.string(), *id);
    return id;
}

}  // namespace replays
