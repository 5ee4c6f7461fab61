#pragma once
// An ordered query over a node's children as a client asks for it: the order (a child
// field, the key, or the value), an optional range and an optional count from either end.
// The result is the chosen children as a record; the client orders them itself.

#include <optional>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace server::tree {

struct TreeQueryTerms {
    enum class Order { None, Child, Key, Value };

    Order order = Order::None;
    /// The field ordered by, for Order::Child (one key or a deeper relative path).
    platform::TreePath child;
    std::optional<int> limitToFirst;
    std::optional<int> limitToLast;
    /// Bounds on the ordering value, inclusive; for Order::Key they are key texts.
    std::optional<platform::TreeValue> startAt;
    std::optional<platform::TreeValue> endAt;

    bool isQuery() const { return order != Order::None; }
    /// The chosen children of `node`, or null when none. Any thread.
    platform::TreeValue evaluate(const platform::TreeValue& node) const;
};

}  // namespace server::tree
