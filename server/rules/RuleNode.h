#pragma once
// One place of the rules tree: its own read, write and validate expressions, its children
// by literal key, and at most one $wildcard child that matches any other key.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "server/rules/Expression.h"

namespace server::rules {

struct RuleNode {
    std::optional<Expression> read;
    std::optional<Expression> write;
    std::optional<Expression> validate;
    std::map<std::string, RuleNode, std::less<>> children;
    std::string wildcardName;  ///< "$uid"; empty when the node has no wildcard child
    std::unique_ptr<RuleNode> wildcard;

    /// The child that governs `key`: its literal child, else the wildcard; none when neither.
    const RuleNode* childFor(std::string_view key) const {
        if (auto found = children.find(key); found != children.end()) return &found->second;
        return wildcard.get();
    }
};

}  // namespace server::rules
