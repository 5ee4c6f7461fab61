#pragma once
// A mode's record ("Player/UID/MODE") and its leaderboard entry ("LeaderBoard/MODE/UID") hold
// the score of the player's last win and the highest level won. No win scores more than the
// best play of its board, and the best board a player has won is that of the level, so a
// write that leaves a score above what that level's board can give (the board's rules'
// highest score) is refused. The game writes a win's score and level together; a write of
// the score alone, as older games make it before their level write, is bounded by the next
// level, the highest a player could have won since the stored one.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

/// Why the write of `changes` below `base` leaves a score above its level's ceiling, read in
/// the tree as the write makes it (`newDataAt`); nullopt when every score it touches is within.
std::optional<std::string> scoreAboveCeiling(
    const platform::TreePath& base, const std::vector<std::pair<platform::TreePath, platform::TreeValue>>& changes,
    const ValueAt& newDataAt);

}  // namespace server::tree
