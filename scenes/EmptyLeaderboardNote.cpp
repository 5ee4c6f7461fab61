/*
 * Polls the board on each update and switches the note only when its visibility must change.
 */
#include "scenes/EmptyLeaderboardNote.h"

#include "leaderboard/LeaderBoardHandller.h"

namespace scenes {

void EmptyLeaderboardNote::update() {
    if (!board || !note) return;
    const bool empty = board->answered() && board->shownRows().empty();
    if (note->activeSelf() != empty) note->setActive(empty);
}

}  // namespace scenes
