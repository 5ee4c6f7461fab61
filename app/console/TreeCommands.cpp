// Commands that read and set the player-data tree through the same client the game uses,
// for tests and for reproducing a player's state.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/console/Console.h"
#include "engine/Engine.h"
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

// Answers only once the write is on disk, so a program that reads the answer may kill the
// game at once. The game's frames go on meanwhile (headless ones wait for the disk, so the
// answer comes with the next frame); the main thread never waits on the disk itself.
Json treeSet(ConsoleContext& ctx, const Arguments& args) {
    needArguments(args, 2, kAnyNumber);
    // The JSON is the rest of the line, blanks and all.
    const std::string json = ctx.rawArguments.substr(ctx.rawArguments.find(args[0]) + args[0].size());
    std::string error;
    struct Outcome {
        bool finished = false;
        std::optional<std::string> error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto done = [outcome](const std::optional<std::string>& failure) { *outcome = {true, failure}; };
    if (!treeOf().setJsonAt(args[0], json, &error, done)) throw CommandError(error);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!outcome->finished && std::chrono::steady_clock::now() < deadline) ctx.engine.runFrame();
    if (!outcome->finished) throw CommandError("the write is not on disk yet");
    if (outcome->error) throw CommandError(*outcome->error);
    return Json{{"set", args[0]}, {"frame", ctx.engine.time().frameCount}};
}

}  // namespace

void addTreeCommands(Console& console) {
    console.add(
        {"tree", "tree [PATH]", "the player-data tree, or the part at PATH, read through the game's own client", tree});
    console.add({"tree-set", "tree-set PATH JSON",
                 "sets the player-data tree at PATH through the game's own client; answers once it is on disk",
                 treeSet});
}

}  // namespace app
