/*
 * Evaluates a parsed rule expression by walking its tree recursively, with an empty Result
 * standing for a fault. Places in the tree travel as paths and are looked up through the context
 * only when a method needs the value, so child() and parent() cost no read. Each step passes a
 * fault upwards unchanged, and only holds() turns it into false. That keeps a negation from making
 * a failed check succeed.
 */
#include "server/rules/Expression.h"

#include <optional>
#include <variant>

namespace server::rules {

namespace {

/// A place in the tree before or after the write; read only when a method needs its value.
struct Snapshot {
    // Selects the side that valueAt() reads; child() and parent() keep it, so a path that began at
    // newData stays on the written tree.
    bool after = false;
    std::vector<std::string> path;
};
/// The signed-in viewer (signed out, `auth` is plain null).
struct SignedIn {};
using Value = std::variant<nlohmann::json, Snapshot, SignedIn, std::vector<std::string>>;
/// No value: the expression met a fault, and the whole of it is false.
using Result = std::optional<Value>;

Result evaluate(const Expression& expression, EvaluationContext& context);

// There is no truthiness: 1, "true", null and an unread place are all faults here, not true or
// false.
std::optional<bool> asBool(const Result& result) {
    if (!result) return std::nullopt;
    const auto* json = std::get_if<nlohmann::json>(&*result);
    if (!json || !json->is_boolean()) return std::nullopt;
    return json->get<bool>();
}

// Objects and lists give nullptr, so comparing a val() that turns out to be an object is a fault,
// even with !=.
const nlohmann::json* asScalar(const Value& value) {
    const auto* json = std::get_if<nlohmann::json>(&value);
    return json && json->is_primitive() ? json : nullptr;
}

/// The child of a JSON object or list by key ("0", "1", ... for a list); null when absent.
const nlohmann::json* childOf(const nlohmann::json& node, const std::string& key) {
    if (node.is_object()) {
        auto found = node.find(key);
        return found == node.end() ? nullptr : &*found;
    }
    // Nine digits at most keep std::stoul within range. Leading zeros are refused so that each
    // element has one key: "10" is index 10, while "010" finds nothing.
    if (node.is_array() && !key.empty() && key.size() < 10 &&
        key.find_first_not_of("0123456789") == std::string::npos && (key == "0" || key.front() != '0')) {
        const std::size_t index = std::stoul(key);
        return index < node.size() ? &node[index] : nullptr;
    }
    return nullptr;
}

// Null entries count as absent, so [null, null] has no child.
bool hasAnyChild(const nlohmann::json& node) {
    if (!node.is_structured()) return false;
    for (const auto& child : node)
        if (!child.is_null()) return true;
    return false;
}

Result compare(Expression::Comparison comparison, const Value& left, const Value& right) {
    const nlohmann::json* a = asScalar(left);
    const nlohmann::json* b = asScalar(right);
    // `auth == null` and `auth != null` are how a rule asks whether anybody is signed in.
    const bool leftSignedIn = std::holds_alternative<SignedIn>(left);
    const bool rightSignedIn = std::holds_alternative<SignedIn>(right);
    // Only a signed-in viewer arrives as SignedIn. Signed out, auth is already plain null and the
    // ordinary equality below gives null == null.
    if ((leftSignedIn && b && b->is_null()) || (rightSignedIn && a && a->is_null())) {
        if (comparison == Expression::Comparison::Equal) return nlohmann::json(false);
        if (comparison == Expression::Comparison::NotEqual) return nlohmann::json(true);
        return std::nullopt;
    }
    if (!a || !b) return std::nullopt;
    // Numbers are compared as doubles whatever their stored type, so an integer 1 equals 1.0.
    const bool numbers = a->is_number() && b->is_number();
    using C = Expression::Comparison;
    // Values of different types are unequal rather than a fault: 1 == "1" is false and 1 != "1" is
    // true. Ordering them, as in 1 < "1", is a fault.
    if (comparison == C::Equal || comparison == C::NotEqual) {
        bool equal = false;
        if (numbers)
            equal = a->get<double>() == b->get<double>();
        else if (a->type() == b->type())
            equal = *a == *b;
        return nlohmann::json(comparison == C::Equal ? equal : !equal);
    }
    int order = 0;
    if (numbers) {
        const double x = a->get<double>(), y = b->get<double>();
        order = x < y ? -1 : (y < x ? 1 : 0);
    } else if (a->is_string() && b->is_string()) {
        // Strings are ordered character by character, so "10" comes before "9".
        order = a->get_ref<const std::string&>().compare(b->get_ref<const std::string&>());
    } else {
        return std::nullopt;
    }
    switch (comparison) {
        case C::Less:
            return nlohmann::json(order < 0);
        case C::LessOrEqual:
            return nlohmann::json(order <= 0);
        case C::Greater:
            return nlohmann::json(order > 0);
        // Only GreaterOrEqual gets here, as both equality operators have returned above.
        default:
            return nlohmann::json(order >= 0);
    }
}

/// A key for child(): a string of one or more non-empty segments ("a" or "a/b").
std::optional<std::vector<std::string>> childKeys(const Result& argument) {
    if (!argument) return std::nullopt;
    const auto* json = std::get_if<nlohmann::json>(&*argument);
    if (!json || !json->is_string()) return std::nullopt;
    const auto& text = json->get_ref<const std::string&>();
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        std::string key = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty segment is a fault, which rules out "", "/a", "a//b" and "a/". For "a/" the
        // second pass starts at the end of the text, where substr still gives an empty string.
        if (key.empty()) return std::nullopt;
        keys.push_back(std::move(key));
        if (slash == std::string::npos) return keys;
        start = slash + 1;
    }
}

Result callMethod(const Expression& call, EvaluationContext& context) {
    Result target = evaluate(call.operands[0], context);
    if (!target) return std::nullopt;
    // Points into target, so changing the path below changes the Result that is returned.
    auto* snapshot = std::get_if<Snapshot>(&*target);
    if (!snapshot) return std::nullopt;
    using M = Expression::MethodName;
    switch (call.method) {
        case M::Child: {
            auto keys = childKeys(evaluate(call.operands[1], context));
            if (!keys) return std::nullopt;
            // At ["rooms", "r1"], child('a/b') leads to ["rooms", "r1", "a", "b"]; nothing is
            // read, and the place need not exist.
            snapshot->path.insert(snapshot->path.end(), keys->begin(), keys->end());
            return target;
        }
        case M::Parent:
            if (snapshot->path.empty()) return std::nullopt;
            snapshot->path.pop_back();
            return target;
        default:
            break;
    }
    // A reference into the context's cache, which stays valid if evaluating an argument adds
    // further entries.
    const nlohmann::json& value = context.valueAt(snapshot->after, snapshot->path);
    switch (call.method) {
        case M::Val:
            return Value(value);
        case M::Exists:
            return nlohmann::json(!value.is_null());
        case M::IsNumber:
            return nlohmann::json(value.is_number());
        case M::IsString:
            return nlohmann::json(value.is_string());
        case M::IsBoolean:
            return nlohmann::json(value.is_boolean());
        case M::HasChildren: {
            if (call.operands.size() == 1) return nlohmann::json(hasAnyChild(value));
            const Result keys = evaluate(call.operands[1], context);
            const auto* list = keys ? std::get_if<std::vector<std::string>>(&*keys) : nullptr;
            if (!list) return std::nullopt;
            // A missing or scalar value simply lacks the children, which is an answer and not a
            // fault. An empty list is met by any object or list, even an empty one, whereas
            // hasChildren() without arguments needs a child that is not null.
            if (!value.is_structured()) return nlohmann::json(false);
            for (const auto& key : *list) {
                const nlohmann::json* child = childOf(value, key);
                if (!child || child->is_null()) return nlohmann::json(false);
            }
            return nlohmann::json(true);
        }
        default:
            return std::nullopt;
    }
}

Result evaluate(const Expression& expression, EvaluationContext& context) {
    using K = Expression::Kind;
    switch (expression.kind) {
        case K::Literal:
            return Value(expression.literal);
        case K::StringList:
            return Value(expression.strings);
        case K::Auth:
            if (context.viewer.uid) return Value(SignedIn{});
            return Value(nlohmann::json());
        case K::AuthUid:
            // A fault rather than null, so no comparison with auth.uid can hold while signed out,
            // not even auth.uid != 'a'.
            if (!context.viewer.uid) return std::nullopt;
            return Value(nlohmann::json(*context.viewer.uid));
        case K::Wildcard: {
            auto found = context.wildcards.find(expression.name);
            if (found == context.wildcards.end()) return std::nullopt;
            return Value(nlohmann::json(found->second));
        }
        case K::Cas:
            return Value(nlohmann::json(context.compareAndSet));
        case K::Data:
            return Value(Snapshot{false, context.location});
        case K::NewData:
            return Value(Snapshot{true, context.location});
        // Signed out, !(auth.uid == 'a') meets a fault inside and stays a fault, so it does not
        // become true.
        case K::Not: {
            auto operand = asBool(evaluate(expression.operands[0], context));
            if (!operand) return std::nullopt;
            return nlohmann::json(!*operand);
        }
        case K::And:
        case K::Or: {
            // The value that settles the chain early: true for Or, false for And. If no operand
            // gives it, the result is its opposite.
            const bool decisive = expression.kind == K::Or;
            for (const auto& operand : expression.operands) {
                auto value = asBool(evaluate(operand, context));
                // Order matters with faults: signed out, auth.uid == 'a' || true is false as a
                // whole, while true || auth.uid == 'a' stops before reaching the fault.
                if (!value) return std::nullopt;
                if (*value == decisive) return nlohmann::json(decisive);
            }
            return nlohmann::json(!decisive);
        }
        case K::Compare: {
            Result left = evaluate(expression.operands[0], context);
            if (!left) return std::nullopt;
            Result right = evaluate(expression.operands[1], context);
            if (!right) return std::nullopt;
            return compare(expression.comparison, *left, *right);
        }
        case K::Method:
            return callMethod(expression, context);
    }
    return std::nullopt;
}

}  // namespace

bool Expression::holds(EvaluationContext& context) const { return asBool(evaluate(*this, context)).value_or(false); }

}  // namespace server::rules
