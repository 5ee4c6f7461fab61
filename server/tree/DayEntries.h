#pragma once
// A day's entry ("Daily/DATE/MODE/UID") is the player's win of that day's board, and it
// carries the presses that won it. Before a write that makes entries is stored, each entry's
// presses are played on that day's deal by the board's rules: an entry whose presses do not
// win the board, or could not have been pressed (out of order, faster than a finger, past
// the board's presses or its countdown), refuses the write, and one that wins is stored with
// the score, moves and seconds the server found, whatever the entry said.
//
// Entries stored before entries carried presses stay as they are; a write of one without
// presses (an older game) is refused, since nothing in it can be checked. Nothing here
// touches the database.

#include <optional>
#include <string>

#include "platform/tree/TreePath.h"
#include "server/tree/TreeWriteBody.h"

namespace server::tree {

/// Checks and rescores every day's entry `body` makes below `base`, in place; the reason
/// the write is refused when one cannot be a win.
std::optional<std::string> scoreDayEntries(const platform::TreePath& base, WriteBody& body);

}  // namespace server::tree
