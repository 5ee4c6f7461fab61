#include "app/console/GameBoard.h"

#include "app/console/Console.h"
#include "board/GridHandller.h"
#include "engine/Engine.h"

namespace app {

GridHandller* findBoard(ConsoleContext& ctx) {
    GridHandller* found = nullptr;
    ctx.engine.visitAll([&](engine::GameObject& object) {
        found = object.getComponent<GridHandller>();
        return found == nullptr;
    });
    return found;
}

GridHandller& startGameBoard(ConsoleContext& ctx) {
    if (!ctx.engine.hasScene("GameScene")) throw CommandError("there is no game scene");
    // Played from the game scene itself, the old board is still there until the reload.
    const engine::Handle<GridHandller> previous(findBoard(ctx));
    ctx.engine.loadScene("GameScene");
    // The scene is built at the end of the next frame and the board starts in the one after.
    GridHandller* board = nullptr;
    const bool started = ctx.engine.runUntil(
        [&] {
            board = ctx.engine.sceneName() == "GameScene" ? findBoard(ctx) : nullptr;
            return board && !(previous == board) && board->hasStarted();
        },
        10);
    if (!started) throw CommandError("the game scene has no board (see log)");
    return *board;
}

}  // namespace app
