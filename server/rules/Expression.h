#pragma once
// One parsed rule expression: a small tree built once when the rules are loaded and evaluated
// per request. Evaluation has no side effects; any fault (a type mismatch, `auth.uid` while
// signed out, the parent of the root) makes the whole expression false.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/rules/EvaluationContext.h"

namespace server::rules {

struct Expression {
    enum class Kind {
        Literal,     ///< `literal`: null, true, false, a number or a string
        StringList,  ///< ['a', 'b'], only as the argument of hasChildren
        Auth,        ///< the viewer, null when signed out
        AuthUid,     ///< auth.uid
        Wildcard,    ///< `name`: the key a $wildcard matched on the path
        Cas,         ///< whether the write is a compare-and-set
        Data,        ///< the stored value at the rule's place
        NewData,     ///< the value at the rule's place as it would be after the write
        Not,
        And,      ///< every operand, left to right, stopping at the first false
        Or,       ///< any operand, left to right, stopping at the first true
        Compare,  ///< `comparison` of operands[0] and operands[1]
        Method,   ///< `method` on operands[0] with the rest as arguments
    };
    enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    enum class MethodName { Child, Parent, Val, Exists, IsNumber, IsString, IsBoolean, HasChildren };

    Kind kind = Kind::Literal;
    nlohmann::json literal;
    std::vector<std::string> strings;  // StringList
    std::string name;                  // Wildcard: its name with the "$"
    Comparison comparison = Comparison::Equal;
    MethodName method = MethodName::Val;
    std::vector<Expression> operands;

    /// Whether the expression holds for this request; false on any fault.
    bool holds(EvaluationContext& context) const;
};

}  // namespace server::rules
