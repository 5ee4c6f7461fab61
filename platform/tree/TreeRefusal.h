#pragma once
// The one place that decides whether a request may touch the tree: every key of its path
// and every key inside a value to be stored must be allowed (isValidTreeKey), and numbers
// must be finite. Used by the client seam and by the store's own entry points alike.

#include <optional>
#include <string>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace platform {

/// Why the request must be refused, or nullopt when it may go ahead; `value` is the value to
/// store, if any. Any thread.
std::optional<std::string> treeRefusal(const TreePath& path, const TreeValue* value = nullptr);

}  // namespace platform
