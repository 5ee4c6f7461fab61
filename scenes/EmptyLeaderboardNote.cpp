/*
 * Polls the leaderboard each frame to switch the note, and picks its hint by whether a player id
 * is set.
 */
#include "scenes/EmptyLeaderboardNote.h"

#include "engine/Engine.h"
#include "engine/English.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "state/Globals.h"

namespace scenes {

void EmptyLeaderboardNote::update() {
    if (!board || !note) return;
    const bool empty = board->answered() && board->shownRows().empty();
    if (note->activeSelf() != empty) note->setActive(empty);
    if (!hint) return;
    const char* line = Globals::id.empty() ? LeaderBoardHandller::kSignInToBeOnIt
                                           : engine::english("Win a level of this mode to be the first here");
    // Compared with the untranslated line, so translate runs only when the choice of hint changes.
    if (hint->source != line) {
        hint->source = line;
        hint->text = engine().translate(line);
    }
}

}  // namespace scenes
