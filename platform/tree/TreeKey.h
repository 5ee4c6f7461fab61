#pragma once
// Keys of the tree: which texts may name a node, and the order in which a node's children
// are handed out. Every check of a key, for references and for the records inside a
// written value alike, goes through isValidTreeKey, so that no outside id can address a
// node other than the one it names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

/// The longest key, in bytes.
inline constexpr std::size_t maxTreeKeyBytes = 768;
/// The deepest a node may lie below the root: a path of at most this many keys, and no value
/// whose records nest deeper than the levels its path leaves.
inline constexpr int maxTreeDepth = 32;

/// Why the text may not name a node, or nullopt when it may: it must not be empty, be at most
/// maxTreeKeyBytes long, be valid UTF-8, and be free of "." "$" "#" "[" "]" "/" and ASCII control
/// characters. Any thread.
std::optional<std::string> treeKeyProblem(std::string_view key);
/// Whether the text may name a node (treeKeyProblem finds nothing). Any thread.
bool isValidTreeKey(std::string_view key);

/// The first key of the path that may not name a node, if any. Any thread.
std::optional<std::string> firstInvalidTreeKey(std::span<const std::string> path);

/// The key as a 32-bit integer when it is written canonically ("0", "17", "-3"; no leading
/// zeros, no "+", no "-0"); such keys sort before all others. Any thread.
std::optional<std::int32_t> treeKeyAsInteger(std::string_view key);

/// Negative, zero or positive as `a` sorts before, with or after `b`: integer keys first in
/// numeric order, then the others by their bytes. Any thread.
int compareTreeKeys(std::string_view a, std::string_view b);

/// Orders the children of a record; transparent, so lookups take a string_view.
struct TreeKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareTreeKeys(a, b) < 0; }
};

}  // namespace platform
