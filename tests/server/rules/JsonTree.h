#pragma once
// A tree held as one JSON value for the rules tests: the value at a path, the tree after a
// write, and a ValueAt over it that counts its reads.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/rules/ValueAt.h"

namespace testsupport {

using TreePath = std::vector<std::string>;

inline nlohmann::json jsonAt(const nlohmann::json& tree, const TreePath& path) {
    const nlohmann::json* node = &tree;
    for (const auto& key : path) {
        if (node->is_object() && node->contains(key)) {
            node = &(*node)[key];
        } else if (node->is_array() && !key.empty() && key.find_first_not_of("0123456789") == std::string::npos &&
                   std::stoul(key) < node->size()) {
            node = &(*node)[std::stoul(key)];
        } else {
            return nullptr;
        }
    }
    return *node;
}

/// A list as the tree keeps it once a child is written: a record keyed "0", "1", ...
inline void asRecord(nlohmann::json& node) {
    if (node.is_object()) return;
    nlohmann::json record = nlohmann::json::object();
    if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i)
            if (!node[i].is_null()) record[std::to_string(i)] = node[i];
    }
    node = std::move(record);
}

/// The tree with `value` written at `path` (null deletes); parents are made as records.
inline nlohmann::json jsonWith(nlohmann::json tree, const TreePath& path, const nlohmann::json& value) {
    if (path.empty()) return value;
    nlohmann::json* node = &tree;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        asRecord(*node);
        node = &(*node)[path[i]];
    }
    asRecord(*node);
    if (value.is_null())
        node->erase(path.back());
    else
        (*node)[path.back()] = value;
    return tree;
}

/// Reads of `tree`, each counted in *reads when it is given.
inline server::rules::ValueAt valuesOf(nlohmann::json tree, std::shared_ptr<int> reads = nullptr) {
    return [tree = std::move(tree), reads](const TreePath& path) {
        if (reads) ++*reads;
        return jsonAt(tree, path);
    };
}

}  // namespace testsupport
