/*
 * Fills the lose card: the score once at start, the reason when the board calls SayWhy.
 */
#include "board/LooseScreen.h"

#include <string>

#include "engine/Engine.h"
#include "screens/Announcer.h"
#include "state/Globals.h"

void LooseScreen::start() {
    if (score) score->text = std::to_string(Globals::levelScore);
}

void LooseScreen::SayWhy(LossReason why) {
    const std::string line = engine().translate(lossMessage(why));
    if (reason) reason->text = line;
    // Announced even when the card has no reason text.
    Announcer::say(engine(), line + ".");
}
