// The game's own commands, gathered from each area.

#include "app/console/Console.h"

namespace app {

void addGameCommands(Console& /*console*/) {}

}  // namespace app
