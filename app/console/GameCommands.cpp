// The game's own commands, gathered from each area.

#include "app/console/Console.h"

namespace app {

void addGameCommands(Console& console) {
    addBoardCommands(console);
    addMenuCommands(console);
    addTreeCommands(console);
    addLeaderboardCommands(console);
    addAccountCommands(console);
    addSettingCommands(console);
    addHistoryCommands(console);
    addPlayerCommands(console);
}

}  // namespace app
