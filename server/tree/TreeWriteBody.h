#pragma once
// A tree write's body read into the changes it asks for: the value of a replace, or the
// relative paths and values (or merges) of a multi-path update, each checked as the tree
// stores it (keys, depth, no U+0000). Nothing here touches the database.

#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/tree/TreeMerge.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"
#include "server/http/HttpTypes.h"
#include "server/tree/TreeRequest.h"

namespace server::tree {

struct WriteBody {
    /// (path relative to the request's, value) pairs; one at {} for a replace or a delete.
    std::vector<std::pair<platform::TreePath, platform::TreeValue>> changes;
    /// Each change of an update as the merge it names (Replace for a plain value), joined
    /// inside the commit.
    platform::TreeMergeUpdate merge;
    /// The body as JSON (null for a delete), answered back by an update.
    nlohmann::json json;
};

/// The changes of a PUT, PATCH or DELETE, or the 400 that names why its body is refused. Any thread.
std::variant<WriteBody, http::Response> readWriteBody(const http::Request& request, const TreeRequest& tree);

}  // namespace server::tree
