#include "board/LooseScreen.h"

#include <string>

#include "screens/Announcer.h"
#include "state/Globals.h"

void LooseScreen::start() {
    if (score) score->text = std::to_string(Globals::levelScore);
}

void LooseScreen::SayWhy(LossReason why) {
    if (reason) reason->text = lossMessage(why);
    Announcer::say(engine(), std::string(lossMessage(why)) + ".");
}
