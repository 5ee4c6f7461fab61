#pragma once
// What a query asks for: a node, optionally its children ordered by one of their fields,
// optionally only the last n of them. Shared by every implementation of the client.

#include <optional>
#include <string>

#include "platform/tree/DataSnapshot.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace platform {

struct TreeQueryParams {
    TreePath path;
    std::optional<std::string> orderByChild;
    std::optional<int> limitToLast;

    /// The query's result in the tree `root`: the node's snapshot, or for an ordered or
    /// limited query the chosen children ascending by the ordering field (ties by key).
    /// Any thread; `root` must not change meanwhile.
    DataSnapshot evaluate(const TreeValue& root) const;

    friend bool operator==(const TreeQueryParams&, const TreeQueryParams&) = default;
};

}  // namespace platform
