#pragma once

namespace app {

class Console;

/// The board's commands: play MODE LEVEL, tile INDEX, board, globals.
void addBoardCommands(Console& console);

}  // namespace app
