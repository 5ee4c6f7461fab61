// Commands that play a level: start one as its level button would, press tiles by their
// place on the board, and read the board and the global state.

#include <map>
#include <string>
#include <vector>

#include "app/console/Console.h"
#include "app/console/GameBoard.h"
#include "board/GridHandller.h"
#include "board/ReplayPlayer.h"
#include "board/Tile.h"
#include "board/Timer.h"
#include "data/UserData.h"
#include "engine/Engine.h"
#include "engine/KeyboardFocus.h"
#include "engine/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "scenes/BoardTemplates.h"
#include "state/GameMode.h"
#include "state/Globals.h"

namespace app {

namespace {

// All checks come before the first write, so a refused command leaves the global state as it was.
// The globals must be set before startGameBoard, which is given no mode or level of its own.
Json play(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 2);
    const std::string& mode = args[0];
    if (!gameModeNamed(mode)) {
        throw CommandError("MODE must be NoTimeLimit, TimeChallenge, LimitedTries or TwoPlayers");
    }
    const int level = parseInt(args[1], "LEVEL");
    const scenes::BoardTemplate* board = scenes::boardForLevel(level);
    if (!board) throw CommandError("LEVEL must be 1 to 10");
    if (!ctx.engine.hasScene("GameScene")) throw CommandError("there is no game scene");

    Globals::gameMode = mode;
    Globals::levelNo = level;
    Globals::gridSize = board->gridName;
    // A plan left from an earlier start would otherwise still be set when this board starts.
    Globals::nextBoard.reset();
    startGameBoard(ctx);
    return Json{{"scene", "GameScene"}, {"gridSize", Globals::gridSize}};
}

// INDEX counts all children of the grid object, as the index field of the board command does, so a
// value read there can be passed on unchanged. Each refusal comes before a frame is run, so a
// failed press does not move the game forward.
Json tile(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 1);
    const int index = parseInt(args[0], "INDEX");
    GridHandller* board = findBoard(ctx);
    if (!board) throw CommandError("no board");
    engine::GameObject& grid = board->gameObject();
    // The sign is tested before the cast, so only values from 0 up are converted. With 16
    // children, 15 is the last index accepted and 16 is refused.
    if (index < 0 || static_cast<std::size_t>(index) >= grid.childCount()) {
        throw CommandError("INDEX must be 0 to " + std::to_string(grid.childCount() - 1));
    }
    engine::GameObject* tileObject = grid.child(static_cast<std::size_t>(index));
    auto* button = tileObject->getComponent<engine::Button>();
    if (!button || !button->pressable || !tileObject->activeInScene()) {
        throw CommandError("tile " + std::to_string(index) + " cannot be pressed now");
    }
    // The press waits in a queue until a frame takes it, so one frame is run before the answer.
    // What it sets off over later frames needs more of them, from frames or step.
    ctx.engine.queuePress(*button);
    ctx.engine.runFrame();
    return Json{{"pressed", index}};
}

Json board(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    GridHandller* grid = findBoard(ctx);
    if (!grid) throw CommandError("no board");
    Json tiles = Json::array();
    engine::GameObject& object = grid->gameObject();
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        engine::GameObject* child = object.child(i);
        auto* t = child->getComponent<Tile>();
        // Children without a Tile are left out but still counted: if child 0 has none, the first
        // entry has index 1. The position in the array therefore cannot replace index.
        if (!t) continue;
        auto* button = child->getComponent<engine::Button>();
        auto* back = child->getComponent<engine::Image>();
        engine::GameObject* face = child->child(0);
        // A missing part gives a plain default: picture is empty text without an image or picture,
        // faceUp is false without a face child, and alpha is 1 without a back image.
        tiles.push_back(Json{{"index", i},
                             {"instanceId", t->instanceId},
                             {"picture", t->_rawImage && t->_rawImage->picture ? t->_rawImage->picture->name() : ""},
                             {"faceUp", face && face->activeSelf()},
                             {"pressable", button && button->pressable},
                             {"alpha", back ? back->color.a : 1.0f},
                             {"rect", rectJson(engine::screenRectOf(*child))}});
    }
    // The clock is found through the object that holds the timer text. Without a text or a Timer
    // on it the answer's timer is null, which keeps a board without a clock apart from one whose
    // clock stands at 0.
    Timer* clock = grid->timerText ? grid->timerText->gameObject().getComponent<Timer>() : nullptr;
    Json answer{{"tiles", tiles},
                {"tries", grid->tries},
                {"matchesAchieved", grid->matchesAchieved},
                {"targetMatch", grid->targetMatch},
                {"noOfMoves", grid->noOfMoves},
                {"timer", clock ? Json(clock->timer) : Json(nullptr)},
                {"active", object.activeInScene()}};
    if (grid->twoPlayers()) {
        const TwoPlayerTurns& turns = grid->turns();
        answer["turn"] = turns.turn();
        answer["scores"] = Json::array({turns.score(1), turns.score(2)});
    }
    // The replay key is there only while a replay is playing, so a reader must expect it to be
    // absent.
    if (const auto* replay = object.getComponent<ReplayPlayer>(); replay && replay->playing()) {
        answer["replay"] = Json{{"paused", replay->paused()},
                                {"speed", replay->speed()},
                                {"pressesMade", replay->pressesMade()},
                                {"pressesRecorded", replay->pressesRecorded()},
                                {"broken", replay->broken()}};
    }
    return answer;
}

// The global state as JSON, field by field, each kind of field in its own form.
Json fieldJson(const std::string& text) { return text; }
// Without this overload a bool would be promoted to int and come out as 0 or 1 instead of false or
// true.
Json fieldJson(bool flag) { return flag; }
Json fieldJson(int number) { return number; }

// An empty slot becomes null and keeps its place, so position i here is position i in the global
// list; the record lists below drop empty slots instead.
Json fieldJson(const std::vector<std::shared_ptr<engine::Picture>>& pictures) {
    Json ids = Json::array();
    for (const auto& picture : pictures) ids.push_back(picture ? Json(picture->id()) : Json(nullptr));
    return ids;
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Being no template, this overload is preferred to the one below for lists of UserData, whose rows
// have other fields.
Json fieldJson(const std::vector<std::shared_ptr<UserData>>& records) {
    Json rows = Json::array();
    for (const auto& u : records) {
        if (!u) continue;
        rows.push_back(Json{{"Email", optionalText(u->Email)},
                            {"StarStatus", optionalText(u->StarStatus)},
                            {"Name", optionalText(u->Name)},
                            {"Level", u->Level},
                            {"Score", u->Score},
                            {"HintInAppStatus", u->HintInAppStatus},
                            {"TimeInAppStatus", u->TimeInAppStatus},
                            {"MovesInAppStatus", u->MovesInAppStatus}});
    }
    return rows;
}

// Serves lists of other record types that have Key, Level, Score, Star and Unlock; records lacking
// one of them stop the build when globals uses the list.
template <class Record>
Json fieldJson(const std::vector<std::shared_ptr<Record>>& list) {
    Json rows = Json::array();
    for (const auto& r : list) {
        if (!r) continue;
        rows.push_back(
            Json{{"Key", r->Key}, {"Level", r->Level}, {"Score", r->Score}, {"Star", r->Star}, {"Unlock", r->Unlock}});
    }
    return rows;
}

Json fieldJson(const std::optional<BoardPlan>& plan) {
    if (!plan) return nullptr;
    return Json{{"deal", plan->deal}, {"dailyDate", plan->dailyDate}, {"replay", plan->replay}};
}

// Places come out in the map's sorted order, and one without rows gives an empty array, so it
// still shows.
Json fieldJson(const std::map<std::string, std::vector<LeaderboardEntry>>& rowsByPlace) {
    Json places = Json::object();
    for (const auto& [place, rows] : rowsByPlace) {
        Json list = Json::array();
        for (const auto& row : rows) {
            list.push_back(Json{
                {"UID", row.UID}, {"Score", row.Score}, {"Rank", row.Rank}, {"PicUrl", row.PicUrl}, {"Key", row.Key}});
        }
        places[place] = std::move(list);
    }
    return places;
}

Json globals(ConsoleContext&, const Arguments& args) {
    needArguments(args, 0);
    Json answer = Json::object();
    // The lambda is instantiated for each field type, and overload choice picks the form. A new
    // global needs a fieldJson that takes its type, declared above this function, since a later
    // one would not be found.
    Globals::forEachField([&](const char* name, const auto& field) { answer[name] = fieldJson(field); });
    return answer;
}

}  // namespace

void addBoardCommands(Console& console) {
    console.add(
        {"play", "play MODE LEVEL",
         R"(what that level button does, then the game scene until its board has started; answers {"scene":"GameScene","gridSize":G})",
         play});
    console.add(
        {"tile", "tile INDEX", R"(presses the board's tile at that child index; answers {"pressed":INDEX})", tile});
    console.add({"board", "board",
                 "the tiles (instanceId, picture, faceUp, pressable, alpha, rect), tries, matchesAchieved, "
                 "targetMatch, noOfMoves, "
                 "timer and active; on a two-player board also turn (1 or 2) and scores [player 1, player 2]",
                 board});
    console.add({"globals", "globals", "every field of the global state", globals});
}

}  // namespace app
