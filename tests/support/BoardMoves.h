#pragma once
// Ways to play the board of a game process through its console: winning it pair by pair,
// winning after a miss, losing it by moves. They assert with GoogleTest as they go.

#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameProcess.h"

namespace testsupport {

/// The tiles' picture ids, by tile.
std::vector<int> faces(Conversation& game);
/// The tiles of each picture in a `board` answer, picture by picture; with `pressableOnly`,
/// only the tiles that can still be pressed (not matched, not face up).
std::vector<std::vector<int>> pairsOf(const nlohmann::ordered_json& board, bool pressableOnly = false);
/// Presses the face-down tiles pair by pair: each picture's two tiles one after the other.
/// `pairs` limits how many pairs; the board is won once none is left.
void matchPairs(Conversation& game, int pairs = 1000);
/// Every pair at once, then a second for the win card.
void winBoard(Conversation& game);
/// One pair, then a miss, then every other pair: a win in more presses than the fewest.
void winAfterAMiss(Conversation& game);
/// Two misses over and over until the moves run out ("LimitedTries").
void loseByMoves(Conversation& game);

}  // namespace testsupport
