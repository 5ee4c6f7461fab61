#pragma once
// The recursive-descent parser of rule expressions (the language is in README.md). It runs
// once per expression when the rules are loaded and refuses what could never be meant: an
// unknown name, a method on something that has none, a $wildcard not on the rule's path,
// `newData` or `cas` in a read rule, nesting deeper than kMaxDepth.

#include <set>
#include <string>
#include <string_view>

#include "server/rules/Expression.h"

namespace server::rules {

/// What an expression at one place of the rules may name.
struct ExpressionScope {
    std::set<std::string, std::less<>> wildcards;  ///< "$uid", ... on the path to the rule
    bool isRead = false;                           ///< a read has no newData and no cas
};

class ExpressionParser {
public:
    static constexpr int kMaxDepth = 64;

    /// The expression, or a RulesError whose message names the fault and its column.
    static Expression parse(std::string_view text, const ExpressionScope& scope);
};

}  // namespace server::rules
