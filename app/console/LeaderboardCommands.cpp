// The leaderboard's command: the rows the leaderboard panel shows, best first, as the
// player reads them.

#include "app/console/Console.h"
#include "engine/Engine.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "leaderboard/LeaderboardDetailBox.h"

namespace app {

namespace {

std::string shownText(const engine::Handle<engine::Text>& text) { return text ? text->text : std::string(); }

Json leaderboard(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 0);
    LeaderBoardHandller* handler = nullptr;
    // Its object may sit inside a hidden panel: look at every object, not only shown ones.
    ctx.engine.visitAll([&](engine::GameObject& object) {
        handler = object.getComponent<LeaderBoardHandller>();
        return handler == nullptr;
    });
    if (!handler) throw CommandError("this scene has no leaderboard (the menu scene has one)");
    Json rows = Json::array();
    for (const LeaderboardDetailBox* row : handler->shownRows()) {
        rows.push_back(Json{{"place", shownText(row->Place)},
                            {"name", shownText(row->Name)},
                            {"rank", shownText(row->Rank)},
                            {"score", shownText(row->Score)},
                            {"own", row->markedOwn()}});
    }
    const bool offline = handler->offlineNote && handler->offlineNote->activeSelf();
    return Json{
        {"shown", handler->shownMode()}, {"rows", rows}, {"ownRank", handler->ownRankLine()}, {"offline", offline}};
}

}  // namespace

void addLeaderboardCommands(Console& console) {
    console.add({"leaderboard", "leaderboard",
                 "which leaderboard the panel shows (a mode's node or Daily/DATE/MODE), its rows (place, name, "
                 "rank, score, own), the player's own rank line and whether it is offline",
                 leaderboard});
}

}  // namespace app
