#pragma once
// A reference to one node of the tree, by its path from the root. A cheap value: making
// one, or a child of one, touches nothing; each operation checks the path's keys when it
// runs, and a key the tree may not hold makes it refuse (writes do nothing, reads fault,
// listeners and transactions get an error), with a log line. Operations return at once and
// report on the main thread. Any thread may call them.

#include <memory>
#include <string>
#include <string_view>

#include "platform/tree/TreeConnection.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeQuery.h"
#include "platform/tree/TreeValue.h"

namespace platform {

class TreeRef {
public:
    /// A reference to nothing (a field not yet set); operations on it are mistakes.
    TreeRef() = default;
    TreeRef(std::shared_ptr<TreeConnection> connection, TreePath path)
        : connection_(std::move(connection)), path_(std::move(path)) {}

    /// The node one level down; `key` is one key, not a path.
    TreeRef child(std::string_view key) const;
    /// The node's own key; empty for the root.
    std::string key() const { return path_.empty() ? std::string() : path_.back(); }
    const TreePath& path() const { return path_; }
    bool valid() const { return connection_ != nullptr; }

    /// Replaces the node's value (null removes it); `done`, if given, runs on the main thread
    /// once the write is durable or was refused (see TreeConnection::setValue).
    void setValue(TreeValue value, TreeConnection::WriteDone done = {}) const;
    /// Changes the nodes below this one in one step, each joined by its rule with what it
    /// holds (see TreeConnection::mergeUpdate).
    void mergeUpdate(TreeMergeUpdate update, TreeConnection::WriteDone done = {}) const;
    /// Replaces the node's value by the JSON; text that is not JSON is logged and ignored.
    void setRawJson(std::string_view json) const;
    /// Reads the node, seeing this client's earlier writes; `done` runs on the main thread.
    void getValueOnce(TreeConnection::ReadCallback done) const;
    /// The node's children ordered by their field `key`.
    TreeQuery orderByChild(std::string key) const;
    /// Replaces the node's value by what `function` makes of the current one; see
    /// TreeConnection::runTransaction. Both functions run on the main thread.
    void runTransaction(TreeConnection::TransactionFunction function, TreeConnection::TransactionDone done) const;

private:
    bool usable() const;

    std::shared_ptr<TreeConnection> connection_;
    TreePath path_;
};

}  // namespace platform
