#pragma once
// A replay's deal and presses as JSON, the one shape both the record store's rows and a
// shared replay file hold them in: the deal an array of picture indices, the presses an
// array of [tile, seconds] pairs. Reading checks every entry: a list that does not read
// whole is refused whole, never played half.

#include <vector>

#include <nlohmann/json.hpp>

#include "state/FinishedBoard.h"

namespace replayjson {

/// A picture index is below this; a tile index too.
constexpr int kMaxIndex = 1000;

nlohmann::json presses(const std::vector<BoardPress>& presses);
/// False when `json` is not an array of indices from 0 to kMaxIndex.
bool readDeal(const nlohmann::json& json, std::vector<int>& deal);
/// False when `json` is not an array of [tile, seconds] pairs with a tile from 0 to
/// kMaxIndex and a finite time of 0 or more that never goes back.
bool readPresses(const nlohmann::json& json, std::vector<BoardPress>& presses);

}  // namespace replayjson
