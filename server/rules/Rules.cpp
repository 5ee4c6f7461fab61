/*
 * Turns the rules file into a constant tree of places and answers from it whether a read or a
 * write is allowed. Loading goes from the file text through a recursive parse, and each fault
 * surfaces as a RulesError that names its place. The read and write checks walk from the root
 * along the path, keeping the location and matched wildcards in one context that the expressions
 * look at. A write also has to satisfy the validation rules above, at and below its place. The
 * sign-in question is answered from the shape of the expressions alone, without a viewer or any
 * stored value.
 */
#include "server/rules/Rules.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/tree/TreeKey.h"
#include "server/rules/ExpressionParser.h"
#include "server/rules/RulesError.h"

namespace server::rules {

namespace {

// ---------------------------------------------------------------- loading

/// "rules./Player/$uid/" + what: the place a message names.
std::string placeName(const std::string& place, std::string_view what = {}) {
    return fmt::format("rules.{}{}", place, what);
}

bool isWildcardName(std::string_view key) {
    // "$" alone is too short to be a name; "$uid" passes and "$a-b" does not.
    if (key.size() < 2 || key.front() != '$') return false;
    for (char c : key.substr(1))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

Expression parseRule(const nlohmann::json& value, const std::string& place, std::string_view name,
                     const ExpressionScope& scope) {
    // A bare JSON true or false skips the parser and becomes a literal, since Literal is the
    // default kind.
    if (value.is_boolean()) return Expression{.literal = value.get<bool>()};
    if (!value.is_string()) throw RulesError(placeName(place, name) + ": must be an expression text, true or false");
    try {
        return ExpressionParser::parse(value.get_ref<const std::string&>(), scope);
    } catch (const RulesError& fault) {
        throw RulesError(placeName(place, name) + ": " + fault.what());
    }
}

RuleNode parseNode(const nlohmann::json& object, const std::string& place, ExpressionScope& scope, int depth) {
    if (!object.is_object()) throw RulesError(placeName(place) + ": must be an object of rules and places");
    // The root has depth 0. This limit also bounds the recursion of the checks below, which
    // descend only where there is a rule node.
    if (depth > platform::maxTreeDepth) throw RulesError(placeName(place) + ": the rules are nested too deeply");
    RuleNode node;
    for (const auto& [key, value] : object.items()) {
        if (key.starts_with('.')) {
            // A copy, so that the read restriction stays with this one rule: .write and .validate
            // beside it may still name newData and cas.
            ExpressionScope ruleScope = scope;
            ruleScope.isRead = key == ".read";
            if (key == ".read")
                node.read = parseRule(value, place, key, ruleScope);
            else if (key == ".write")
                node.write = parseRule(value, place, key, ruleScope);
            else if (key == ".validate")
                node.validate = parseRule(value, place, key, ruleScope);
            else
                throw RulesError(placeName(place, key) + ": unknown rule (a place has .read, .write and .validate)");
            continue;
        }
        const std::string childPlace = place + key + "/";
        if (key.starts_with('$')) {
            if (!isWildcardName(key))
                throw RulesError(placeName(childPlace) + ": a wildcard is '$' and letters, digits or '_'");
            if (node.wildcard)
                throw RulesError(placeName(childPlace) + ": a second wildcard beside " + node.wildcardName);
            // The context keeps matched keys by name, so a repeated name would overwrite the outer
            // key, and leaving the inner place would erase it for the rules still to be checked.
            if (scope.wildcards.contains(key))
                throw RulesError(placeName(childPlace) + ": the wildcard " + key + " is already on this path");
            // The name is known only while the subtree is parsed; a rule at this node or under a
            // literal sibling cannot use it. If the parse throws, the entry stays behind, but the
            // whole load is given up with it.
            scope.wildcards.insert(key);
            node.wildcardName = key;
            node.wildcard = std::make_unique<RuleNode>(parseNode(value, childPlace, scope, depth + 1));
            scope.wildcards.erase(key);
            continue;
        }
        if (auto problem = platform::treeKeyProblem(key)) throw RulesError(placeName(childPlace) + ": " + *problem);
        node.children.emplace(key, parseNode(value, childPlace, scope, depth + 1));
    }
    return node;
}

// ---------------------------------------------------------------- checking

/// A .validate above the written path, with what it sees at its own place.
struct Pending {
    // Points into the rules tree, which does not change during a check. The location and wildcards
    // are copies because the walk goes on altering the context's own.
    const Expression* validate;
    std::vector<std::string> location;
    std::map<std::string, std::string, std::less<>> wildcards;
};

/// Every .validate at and below `node` where `value` (the value after the write at the
/// context's location) is not null.
bool validatesBelow(const RuleNode& node, EvaluationContext& context, const nlohmann::json& value) {
    // A deleted value has nothing to validate, so removing a place passes whatever .validate it or
    // its children have.
    if (value.is_null()) return true;
    if (node.validate && !node.validate->holds(context)) return false;
    if (!value.is_structured()) return true;
    auto visit = [&](const std::string& key, const nlohmann::json& child) {
        if (child.is_null()) return true;
        const RuleNode* next = node.childFor(key);
        // A key without a rule is accepted as it is; permission to write was settled before this
        // runs.
        if (!next) return true;
        const bool wild = next == node.wildcard.get();
        if (wild) context.wildcards[node.wildcardName] = key;
        context.location.push_back(key);
        const bool valid = validatesBelow(*next, context, child);
        // The context is put back before the result is returned, pass or fail, so the next sibling
        // starts from the parent's location and does not see this child's wildcard.
        context.location.pop_back();
        if (wild) context.wildcards.erase(node.wildcardName);
        return valid;
    };
    if (value.is_object()) {
        for (const auto& [key, child] : value.items())
            if (!visit(key, child)) return false;
    } else {
        // Array elements are matched by index as if it were a key: ["a", "b"] is checked against
        // the children "0" and "1".
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!visit(std::to_string(i), value[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------- signed-out writes

bool usesAuthUid(const Expression& expression) {
    // Reading auth.uid while signed out is a fault, and a fault makes the whole expression false.
    // So an expression certain to read it, such as auth.uid == $uid, cannot hold for a signed-out
    // viewer.
    if (expression.kind == Expression::Kind::AuthUid) return true;
    // Operands of a comparison or a method are always evaluated; those of ! && || may not be.
    if (expression.kind != Expression::Kind::Compare && expression.kind != Expression::Kind::Method) return false;
    for (const auto& operand : expression.operands)
        if (usesAuthUid(operand)) return true;
    return false;
}

bool isAuthAgainstNull(const Expression& expression, Expression::Comparison comparison) {
    if (expression.kind != Expression::Kind::Compare || expression.comparison != comparison) return false;
    // Either order counts: auth != null and null != auth are the same test.
    const auto& a = expression.operands[0];
    const auto& b = expression.operands[1];
    const auto isNull = [](const Expression& e) { return e.kind == Expression::Kind::Literal && e.literal.is_null(); };
    return (a.kind == Expression::Kind::Auth && isNull(b)) || (b.kind == Expression::Kind::Auth && isNull(a));
}

/// Whether the expression is false for every signed-out request, whatever the tree holds.
/// Conservative: an expression it cannot judge counts as one that may hold.
bool falseWhenSignedOut(const Expression& expression) {
    // One operand known to be false settles an And, while an Or needs all of them to be. So "auth
    // != null && data.exists()" gives true here, but "auth != null || data.exists()" gives false,
    // because its second half may hold.
    switch (expression.kind) {
        case Expression::Kind::Literal:
            return expression.literal == false;
        case Expression::Kind::And:
            for (const auto& operand : expression.operands)
                if (falseWhenSignedOut(operand)) return true;
            return false;
        case Expression::Kind::Or:
            for (const auto& operand : expression.operands)
                if (!falseWhenSignedOut(operand)) return false;
            return true;
        case Expression::Kind::Not:
            // Of negations, only !(auth == null) is recognised; others count as rules that may
            // hold.
            return isAuthAgainstNull(expression.operands[0], Expression::Comparison::Equal);
        default:
            return isAuthAgainstNull(expression, Expression::Comparison::NotEqual) || usesAuthUid(expression);
    }
}

// A place without .write grants nothing itself and so does not spoil the answer; a single rule
// that may hold signed out does.
bool everyWriteBelowNeedsSignIn(const RuleNode& node) {
    if (node.write && !falseWhenSignedOut(*node.write)) return false;
    for (const auto& [key, child] : node.children)
        if (!everyWriteBelowNeedsSignIn(child)) return false;
    return !node.wildcard || everyWriteBelowNeedsSignIn(*node.wildcard);
}

}  // namespace

Rules Rules::parse(std::string_view json) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& fault) {
        throw RulesError(fmt::format("rules file: not JSON: {}", fault.what()));
    }
    // Any key beside "rules" is refused too, so a misspelt or misplaced section is noticed at load
    // instead of being ignored.
    if (!document.is_object() || document.size() != 1 || !document.contains("rules"))
        throw RulesError("rules file: must be an object with the one key \"rules\"");
    ExpressionScope scope;
    return Rules(std::make_shared<const RuleNode>(parseNode(document["rules"], "/", scope, 0)));
}

Rules Rules::load(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    if (!file || file.bad()) throw RulesError(fmt::format("rules file {}: cannot be read", path.string()));
    try {
        return parse(text.str());
    } catch (const RulesError& fault) {
        throw RulesError(fmt::format("{}: {}", path.string(), fault.what()));
    }
}

// A .read that holds anywhere from the root to the path grants the read, and a deeper rule cannot
// take it back. For the path Player, u1, the root, Player and the place of u1 are asked in turn,
// and rules below are not consulted. When the rules end before the path does, nothing further can
// grant it.
bool Rules::allowsRead(const std::vector<std::string>& path, const Viewer& viewer, const ValueAt& data) const {
    EvaluationContext context(viewer, data, nullptr, false);
    const RuleNode* node = root_.get();
    for (std::size_t depth = 0;; ++depth) {
        if (node->read && node->read->holds(context)) return true;
        if (depth == path.size()) return false;
        const RuleNode* next = node->childFor(path[depth]);
        if (!next) return false;
        // The matched key is recorded before moving on, so the child's own rule can already name
        // it.
        if (next == node->wildcard.get()) context.wildcards[node->wildcardName] = path[depth];
        context.location.push_back(path[depth]);
        node = next;
    }
}

// True means that no .write on the way to the path, at it or below it can hold for a signed-out
// viewer. False only means that this could not be ruled out, so allowsWrite still has to decide.
bool Rules::writeNeedsSignIn(const std::vector<std::string>& path) const {
    const RuleNode* node = root_.get();
    for (const auto& key : path) {
        if (node->write && !falseWhenSignedOut(*node->write)) return false;
        node = node->childFor(key);
        if (!node) return true;  // no rule on or below the path grants a write
    }
    return everyWriteBelowNeedsSignIn(*node);
}

bool Rules::allowsWrite(const std::vector<std::string>& path, const Viewer& viewer, const ValueAt& data,
                        const ValueAt& newData, WriteKind kind) const {
    EvaluationContext context(viewer, data, &newData, kind == WriteKind::CompareAndSet);
    // Down the path: some .write must hold; the .validate rules above the path are kept to
    // check once the write is known to be permitted (a change below them changes them too).
    bool permitted = false;
    std::vector<Pending> above;
    const RuleNode* node = root_.get();
    for (std::size_t depth = 0;; ++depth) {
        // Once one rule has granted the write, later .write rules are not evaluated, but the walk
        // goes on to collect validations and reach the written place.
        if (!permitted && node->write && node->write->holds(context)) permitted = true;
        if (depth == path.size()) break;
        // The break above keeps the written place itself out of this list; validatesBelow checks
        // it, so its rule runs once.
        if (node->validate) above.push_back({&*node->validate, context.location, context.wildcards});
        const RuleNode* next = node->childFor(path[depth]);
        if (!next) {
            // Null marks that the rules ended before the path did. The validations collected so
            // far still apply.
            node = nullptr;
            break;
        }
        if (next == node->wildcard.get()) context.wildcards[node->wildcardName] = path[depth];
        context.location.push_back(path[depth]);
        node = next;
    }
    if (!permitted) return false;

    const std::vector<std::string> written = context.location;
    const auto writtenWildcards = context.wildcards;
    for (const Pending& pending : above) {
        context.location = pending.location;
        context.wildcards = pending.wildcards;
        // This looks at the value after the write: if deleting a last child leaves an ancestor
        // null, that ancestor's rule is skipped.
        if (context.valueAt(true, pending.location).is_null()) continue;
        if (!pending.validate->holds(context)) return false;
    }
    if (!node) return true;  // no rules below the deepest place that has some
    // The loop above moved the context to the ancestors, so it must return to the written place
    // before the rules there and below are checked.
    context.location = written;
    context.wildcards = writtenWildcards;
    return validatesBelow(*node, context, context.valueAt(true, written));
}

}  // namespace server::rules
