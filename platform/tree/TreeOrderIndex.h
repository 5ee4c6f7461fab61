#pragma once
// A listener's standing order of a node's children by one of their fields, kept up to date
// write by write, so that a query such as "the last five by Score" over a large node costs
// a few tree lookups per write instead of a pass over every child. The store owns one per
// ordered listener and calls it under its lock. Its results equal TreeQueryParams::evaluate.

#include <set>
#include <string>

#include "platform/tree/DataSnapshot.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeQueryParams.h"
#include "platform/tree/TreeValue.h"

namespace platform {

class TreeOrderIndex {
public:
    /// The query must order by a child field.
    explicit TreeOrderIndex(TreeQueryParams query);

    /// Orders the node's children afresh.
    void rebuild(const TreeValue& root);
    /// Call with the tree as it is before a write at `path` that overlaps the query's node...
    void beforeWrite(const TreeValue& root, const TreePath& path);
    /// ...and again with the tree after it.
    void afterWrite(const TreeValue& root, const TreePath& path);
    /// How many children's ordering values come at or after `startAt`.
    std::size_t countFrom(const TreeValue& startAt) const;
    /// The query this index keeps in order.
    const TreeQueryParams& query() const { return query_; }
    /// The query's result in `root`, which must be the tree the index was last brought up to.
    DataSnapshot result(const TreeValue& root) const;

private:
    struct Entry {
        TreeValue orderValue;
        std::string key;
    };
    struct Before {
        bool operator()(const Entry& a, const Entry& b) const;
    };

    // A write below the node changes one child; a write at or above it may change them all.
    bool changesOneChild(const TreePath& path) const { return path.size() > query_.path.size(); }
    Entry entryFor(const std::string& key, const TreeValue& child) const;

    TreeQueryParams query_;
    std::set<Entry, Before> entries_;
};

}  // namespace platform
