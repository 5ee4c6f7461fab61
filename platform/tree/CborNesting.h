#pragma once
// A check of CBOR bytes before they are decoded: the decoder recurses once per nested array
// or map, so a record from a damaged or hostile file that nests thousands deep would exhaust
// the stack. This walk keeps its own stack and reads nothing but the structure.

#include <cstdint>
#include <span>

namespace platform {

/// Whether the bytes are exactly one well-formed CBOR item whose arrays and maps nest at most
/// `maxLevels` deep. Any thread.
bool cborNestsAtMost(std::span<const std::uint8_t> bytes, int maxLevels);

}  // namespace platform
