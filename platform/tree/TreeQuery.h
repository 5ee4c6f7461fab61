#pragma once
// A query on a node: its children ordered by one of their fields, optionally only the
// last n. A cheap value; nothing is read until a listener is attached.

#include <memory>
#include <string>

#include "platform/tree/TreeConnection.h"
#include "platform/tree/TreeListener.h"
#include "platform/tree/TreeQueryParams.h"

namespace platform {

class TreeQuery {
public:
    TreeQuery() = default;
    TreeQuery(std::shared_ptr<TreeConnection> connection, TreeQueryParams params)
        : connection_(std::move(connection)), params_(std::move(params)) {}

    /// The same query keeping only the last `count` children of its order (count >= 1).
    TreeQuery limitToLast(int count) const;
    /// Calls `onValue` on the main thread with the current result, then after every change
    /// of it: an error message, or a snapshot whose children come ascending by the ordering
    /// field. The listener lasts as long as the returned handle.
    TreeListener addValueListener(TreeConnection::ValueCallback onValue) const;
    /// Counts once the node's children whose ordering field comes at or after `startAt`;
    /// `done` runs on the main thread. The query must be ordered by a child field.
    void countFrom(TreeValue startAt, TreeConnection::CountCallback done) const;
    /// Ends a listener of this or any other query; the same as listener.detach().
    void removeListener(TreeListener& listener) const { listener.detach(); }

    const TreeQueryParams& params() const { return params_; }

private:
    std::shared_ptr<TreeConnection> connection_;
    TreeQueryParams params_;
};

}  // namespace platform
