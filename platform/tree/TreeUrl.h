#pragma once
// The request targets of the tree's protocol: "/Player/abc.json" with every key
// percent-encoded, and the query parameters of an ordered, limited or counted read.

#include <string>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeQueryParams.h"
#include "platform/tree/TreeValue.h"

namespace platform {

/// "/a/b.json" ("/.json" for the root); keys are percent-encoded byte by byte. Any thread.
std::string treeTarget(const TreePath& path);
/// The target of a listener's query: its node, and orderBy/limitToLast when it has them.
std::string treeQueryTarget(const TreeQueryParams& query);
/// The keys of the node's children whose `orderByChild` orders at or after `startAt`.
std::string treeCountTarget(const TreePath& path, const std::string& orderByChild, const TreeValue& startAt);

}  // namespace platform
