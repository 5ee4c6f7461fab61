// Commands that read and set the player-data tree through the same client the game uses,
// for tests and for reproducing a player's state.

#include "app/console/Console.h"
#include "platform/Services.h"
#include "platform/tree/TreeDatabase.h"

namespace app {

namespace {

platform::TreeDatabase& treeOf() {
    platform::TreeDatabase* tree = platform::services().tree;
    if (!tree) throw CommandError("no tree database in this run");
    return *tree;
}

Json tree(ConsoleContext&, const Arguments& args) {
    needArguments(args, 0, 1);
    std::string error;
    const std::string json = treeOf().dumpJson(args.empty() ? std::string() : args[0], &error);
    if (json.empty()) throw CommandError(error);
    return Json::parse(json);
}

Json treeSet(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 2, kAnyNumber);
    // The JSON is the rest of the line, blanks and all.
    const std::string json = ctx.rawArguments.substr(ctx.rawArguments.find(args[0]) + args[0].size());
    std::string error;
    if (!treeOf().setJsonAt(args[0], json, &error)) throw CommandError(error);
    return Json{{"set", args[0]}};
}

}  // namespace

void addTreeCommands(Console& console) {
    console.add(
        {"tree", "tree [PATH]", "the player-data tree, or the part at PATH, read through the game's own client", tree});
    console.add(
        {"tree-set", "tree-set PATH JSON", "sets the player-data tree at PATH through the game's own client", treeSet});
}

}  // namespace app
