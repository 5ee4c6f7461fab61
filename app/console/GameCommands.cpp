// The game's own commands, gathered from each area.

#include "app/console/BoardCommands.h"
#include "app/console/Console.h"

namespace app {

void addMenuCommands(Console& console);         // panels, records (MenuCommands.cpp)
void addTreeCommands(Console& console);         // tree, tree-set (TreeCommands.cpp)
void addLeaderboardCommands(Console& console);  // leaderboard (LeaderboardCommands.cpp)
void addAccountCommands(Console& console);      // signin, player (AccountCommands.cpp)

void addGameCommands(Console& console) {
    addBoardCommands(console);
    addMenuCommands(console);
    addTreeCommands(console);
    addLeaderboardCommands(console);
    addAccountCommands(console);
}

}  // namespace app
