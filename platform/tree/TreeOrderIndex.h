#pragma once
// A standing order of a node's children by one of their fields, kept up to date write by
// write, so that a query such as "the last five by Score" over a large node costs a few tree
// lookups per write and attaching it reads only the entries it returns. The store keeps one
// per (node, field) for every listener ordered that way and calls it under its lock. Its
// results equal TreeQueryParams::evaluate of a query with the same node, field and limit.

#include <optional>
#include <set>
#include <string>

#include "platform/tree/DataSnapshot.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"

namespace platform {

class TreeOrderIndex {
public:
    /// Orders the children of the node at `path` by their field `orderByChild`.
    TreeOrderIndex(TreePath path, std::string orderByChild);

    const TreePath& path() const { return path_; }
    /// Orders the node's children afresh.
    void rebuild(const TreeValue& root);
    /// Call with the tree as it is before a write at `path` that overlaps the indexed node...
    void beforeWrite(const TreeValue& root, const TreePath& path);
    /// ...and again with the tree after it.
    void afterWrite(const TreeValue& root, const TreePath& path);
    /// How many children's ordering values come at or after `startAt`.
    std::size_t countFrom(const TreeValue& startAt) const;
    /// The last `limitToLast` children (all without a limit) in `root`, which must be the tree
    /// the index was last brought up to.
    DataSnapshot result(const TreeValue& root, std::optional<int> limitToLast) const;

private:
    struct Entry {
        TreeValue orderValue;
        std::string key;
    };
    struct Before {
        bool operator()(const Entry& a, const Entry& b) const;
    };

    // A write below the node changes one child; a write at or above it may change them all.
    bool changesOneChild(const TreePath& path) const { return path.size() > path_.size(); }
    Entry entryFor(const std::string& key, const TreeValue& child) const;

    TreePath path_;
    std::string orderByChild_;
    std::set<Entry, Before> entries_;
};

}  // namespace platform
