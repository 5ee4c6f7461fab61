#pragma once
// The one place that decides whether a request may touch the tree: every key of its path
// and every key inside a value to be stored must be allowed (treeKeyProblem), no node may lie
// deeper than maxTreeDepth, numbers must be finite, and one written value may take at most
// maxTreeValueBytes as JSON text. Used by the client seam and by the store's own entry points
// alike.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace platform {

/// The largest value one write may store, as JSON text.
inline constexpr std::size_t maxTreeValueBytes = std::size_t{16} << 20;

/// Why the request must be refused, or nullopt when it may go ahead; `value` is the value to
/// store, if any. Any thread.
std::optional<std::string> treeRefusal(const TreePath& path, const TreeValue* value = nullptr);

}  // namespace platform
