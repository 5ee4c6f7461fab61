#include "scenes/SignedInLine.h"

#include "engine/Engine.h"
#include "engine/FillIn.h"
#include "state/Globals.h"

namespace scenes {

void SignedInLine::update() {
    if (!line) return;
    const std::string& who = Globals::logedInUsername.empty() ? Globals::logedInUserid : Globals::logedInUsername;
    // TRANSLATORS: on the menu, under the game's name; {} is the player's name or e-mail address.
    const std::string shown = Globals::id.empty() ? engine().translate("Not signed in")
                                                  : engine::fillIn(engine().translate("Signed in as {}"), {who});
    if (line->text != shown) line->text = shown;
}

}  // namespace scenes
