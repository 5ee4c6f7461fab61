#include "board/LooseScreen.h"

#include <string>

#include "state/Globals.h"

void LooseScreen::start() {
    if (score) score->text = std::to_string(Globals::levelScore);
}
