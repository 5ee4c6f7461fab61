#pragma once
// The console's way to the board of the game scene, shared by the commands that play one
// (`play`, `daily`, `replay`).

class GridHandller;

namespace app {

struct ConsoleContext;

/// The board of the scene, shown or not (a lost or won level hides it); none without one.
GridHandller* findBoard(ConsoleContext& ctx);
/// Load the game scene for the level the global state names and run frames until its new
/// board has started. Throws CommandError when no board starts.
GridHandller& startGameBoard(ConsoleContext& ctx);

}  // namespace app
