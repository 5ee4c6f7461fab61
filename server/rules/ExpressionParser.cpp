/*
 * Turns the text of one rule into an Expression tree by recursive descent, or throws RulesError
 * with the column of the problem. The tokenizer keeps a single current token, and each grammar
 * method consumes what it recognises and leaves the next token current. Every subexpression
 * carries a Shape beside its tree, which lets the operators and methods above it refuse operands
 * that could not work. Shapes serve only the checks made here and are dropped from the result, so
 * evaluation still tests the real types.
 */
#include "server/rules/ExpressionParser.h"

#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "server/rules/RulesError.h"

namespace server::rules {

namespace {

// ---------------------------------------------------------------- tokens

struct Token {
    enum class Type { End, Name, Wildcard, String, Number, Symbol };
    Type type = Type::End;
    std::string text;  // the name, the symbol, or the string's decoded content
    double number = 0;
    // One-based, as it appears in error messages.
    std::size_t column = 1;
};

/// What the parser knows of a subexpression's value before any request: enough to refuse
/// `auth.val()` or `data == 1` when the rules are loaded rather than deny every request.
enum class Shape {
    Boolean,   // true/false, a comparison, exists() ...
    Unknown,   // val(): any value, a boolean among them
    Scalar,    // a literal string, number or null, a wildcard's key, auth.uid
    Null,      // the literal null
    Snapshot,  // data, newData, child(), parent()
    Auth,      // auth
    List,      // ['a', 'b']
};

// The shape must describe what evaluating the expression can give; the checks further up rely on
// it alone and do not look into the tree.
struct Parsed {
    Expression expression;
    Shape shape;
};

// Serves one parse and cannot be rewound. It keeps a view of the text and a reference to the
// scope, so both must outlive it.
class Parser {
public:
    // Reads the first token, because every grammar method expects current_ to be filled already.
    Parser(std::string_view text, const ExpressionScope& scope) : text_(text), scope_(scope) { advance(); }

    Expression parseWhole() {
        Parsed parsed = parseOr(0);
        // The grammar stops at the first token it cannot use, so leftovers such as the second name
        // in "true false" are caught here.
        if (current_.type != Token::Type::End) fail(fmt::format("unexpected '{}'", current_.text));
        // The shape belongs to the whole text, hence column 1 and not the current token, which is
        // at the end by now.
        if (!isCondition(parsed.shape)) fail("the expression does not give true or false", 1);
        return std::move(parsed.expression);
    }

private:
    // Column 0 means "at the current token". Callers that have already advanced past the culprit
    // must pass the column they saved.
    [[noreturn]] void fail(const std::string& what, std::size_t column = 0) const {
        throw RulesError(fmt::format("{} at column {}", what, column ? column : current_.column));
    }

    // Unknown is let through because val() may well give a boolean; if it does not, evaluation
    // meets a fault.
    static bool isCondition(Shape shape) { return shape == Shape::Boolean || shape == Shape::Unknown; }
    static bool isComparable(Shape shape) {
        return shape == Shape::Boolean || shape == Shape::Unknown || shape == Shape::Scalar || shape == Shape::Null;
    }

    // Bounds the recursion of the parser and, through the depth of the tree it builds, that of
    // evaluation too. A new grammar method that recurses must pass on a greater depth.
    void enter(int depth) const {
        if (depth > ExpressionParser::kMaxDepth) fail("the expression is nested too deeply");
    }

    // ------------------------------------------------------------ the tokenizer

    void advance() {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) ++position_;
        // Starts from an empty token, so at the end of the text the type stays End, with a column
        // one past the last character.
        current_ = Token{};
        current_.column = position_ + 1;
        if (position_ >= text_.size()) return;
        const char c = text_[position_];
        // A '$' is accepted only as the first character: "a$b" gives the name "a" and then the
        // wildcard "$b".
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            const std::size_t start = position_++;
            while (position_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[position_])) || text_[position_] == '_'))
                ++position_;
            current_.text = std::string(text_.substr(start, position_ - start));
            current_.type = c == '$' ? Token::Type::Wildcard : Token::Type::Name;
            if (current_.text == "$") fail("'$' must begin a wildcard's name");
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) return readNumber();
        if (c == '\'' || c == '"') return readString(c);
        // Tried before the single characters; otherwise "<=" would be read as "<" followed by a
        // stray "=".
        static constexpr std::string_view kTwoCharacter[] = {"==", "!=", "<=", ">=", "&&", "||"};
        for (std::string_view symbol : kTwoCharacter) {
            if (text_.substr(position_, 2) == symbol) {
                current_ = Token{Token::Type::Symbol, std::string(symbol), 0, position_ + 1};
                position_ += 2;
                return;
            }
        }
        // The minus sign is a token of its own, and parsePrimary joins it to the number that
        // follows.
        if (std::string_view("!<>().,[]-").find(c) != std::string_view::npos) {
            current_ = Token{Token::Type::Symbol, std::string(1, c), 0, position_ + 1};
            ++position_;
            return;
        }
        if (c == '=' || c == '&' || c == '|')
            fail(fmt::format("'{}' alone is not an operator (write '{}{}')", c, c, c));
        fail(fmt::format("unexpected character '{}'", std::isprint(static_cast<unsigned char>(c))
                                                          ? std::string(1, c)
                                                          : fmt::format("\\x{:02x}", static_cast<unsigned char>(c))));
    }

    // Takes digits with an optional fraction, without sign or exponent. In "1e5" the number ends
    // after "1", and the name "e5" is then refused as unexpected.
    void readNumber() {
        const std::size_t start = position_;
        while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) ++position_;
        if (position_ < text_.size() && text_[position_] == '.') {
            ++position_;
            const std::size_t fraction = position_;
            while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) ++position_;
            if (position_ == fraction) fail("a number needs digits after its '.'");
        }
        const std::string digits(text_.substr(start, position_ - start));
        current_.type = Token::Type::Number;
        current_.text = digits;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), current_.number);
        // Digits are all that gets here, so an error means a value that a double cannot hold, such
        // as one with 400 digits before the point.
        if (error != std::errc() || end != digits.data() + digits.size()) fail("the number is out of range");
    }

    void readString(char quote) {
        ++position_;
        std::string content;
        while (true) {
            // The column of the opening quote is reported, since the end of the text says little
            // about which string was left open.
            if (position_ >= text_.size()) fail("the string has no closing quote", current_.column);
            const char c = text_[position_++];
            if (c == quote) break;
            if (c == '\\') {
                if (position_ >= text_.size()) fail("the string has no closing quote", current_.column);
                const char escaped = text_[position_++];
                // Only a backslash and the two quotes can be escaped. The column given is that of
                // the backslash: in '\n' it is at offset 1, position_ is 3 after the letter, and 3
                // - 1 gives column 2.
                if (escaped != '\\' && escaped != '\'' && escaped != '"')
                    fail(fmt::format("unknown escape '\\{}' in a string", escaped), position_ - 1);
                content.push_back(escaped);
                continue;
            }
            content.push_back(c);
        }
        current_.type = Token::Type::String;
        current_.text = std::move(content);
    }

    bool atSymbol(std::string_view symbol) const {
        // The type is checked as well as the text, so a quoted ')' is never taken for a closing
        // parenthesis.
        return current_.type == Token::Type::Symbol && current_.text == symbol;
    }
    void expect(std::string_view symbol) {
        if (!atSymbol(symbol)) fail(fmt::format("expected '{}'", symbol));
        advance();
    }

    // ------------------------------------------------------------ the grammar

    Parsed parseOr(int depth) { return parseChain(depth, "||", Expression::Kind::Or); }
    // Precedence comes from who calls whom: Or asks for And operands, And asks for comparisons, so
    // a || b && c groups as a || (b && c).
    Parsed parseAnd(int depth) { return parseChain(depth, "&&", Expression::Kind::And); }

    // a || b || c is one node with three operands, so a long chain costs no depth.
    Parsed parseChain(int depth, std::string_view symbol, Expression::Kind kind) {
        enter(depth);
        const std::size_t column = current_.column;
        Parsed first = kind == Expression::Kind::Or ? parseAnd(depth + 1) : parseComparison(depth + 1);
        // Without an operator the operand passes through with its own shape. Arguments depend on
        // this: the 'a' of child('a') comes through here and must remain a Scalar.
        if (!atSymbol(symbol)) return first;
        Expression chain{.kind = kind};
        // The check waits until an operator has been seen, so the first operand is tested too, at
        // the column saved before it was parsed.
        auto add = [&](Parsed operand, std::size_t at) {
            if (!isCondition(operand.shape)) fail(fmt::format("'{}' needs true or false on both sides", symbol), at);
            chain.operands.push_back(std::move(operand.expression));
        };
        add(std::move(first), column);
        while (atSymbol(symbol)) {
            advance();
            const std::size_t at = current_.column;
            add(kind == Expression::Kind::Or ? parseAnd(depth + 1) : parseComparison(depth + 1), at);
        }
        return {std::move(chain), Shape::Boolean};
    }

    Parsed parseComparison(int depth) {
        enter(depth);
        Parsed left = parseUnary(depth + 1);
        static constexpr std::pair<std::string_view, Expression::Comparison> kOperators[] = {
            {"==", Expression::Comparison::Equal},  {"!=", Expression::Comparison::NotEqual},
            {"<", Expression::Comparison::Less},    {"<=", Expression::Comparison::LessOrEqual},
            {">", Expression::Comparison::Greater}, {">=", Expression::Comparison::GreaterOrEqual}};
        // The order of the table does not matter, because the tokenizer has already told "<" from
        // "<=".
        for (const auto& [symbol, comparison] : kOperators) {
            if (!atSymbol(symbol)) continue;
            const std::size_t column = current_.column;
            advance();
            Parsed right = parseUnary(depth + 1);
            const bool equality =
                comparison == Expression::Comparison::Equal || comparison == Expression::Comparison::NotEqual;
            // Accepted in either order, but with == and != only. It matches compare(), where
            // ordering a signed-in viewer against null is a fault.
            const bool authAgainstNull = (left.shape == Shape::Auth && right.shape == Shape::Null) ||
                                         (right.shape == Shape::Auth && left.shape == Shape::Null);
            // data == 1 fails because data is a Snapshot, whereas data.val() == 1 passes as
            // Unknown against Scalar.
            if (!(equality && authAgainstNull) && !(isComparable(left.shape) && isComparable(right.shape))) {
                fail(fmt::format("'{}' compares values: call .val() on a place, and compare auth only with null",
                                 symbol),
                     column);
            }
            Expression compare{.kind = Expression::Kind::Compare, .comparison = comparison};
            compare.operands.push_back(std::move(left.expression));
            compare.operands.push_back(std::move(right.expression));
            // Gives 1 < 2 < 3 a message that says what to do instead of a bare "unexpected '<'"
            // from the caller.
            for (const auto& following : kOperators)
                if (atSymbol(following.first)) fail("comparisons do not chain: use parentheses and '&&'");
            return {std::move(compare), Shape::Boolean};
        }
        return left;
    }

    Parsed parseUnary(int depth) {
        enter(depth);
        if (atSymbol("!")) {
            const std::size_t column = current_.column;
            advance();
            // Recursing into itself allows "!!" and makes '!' bind tighter than a comparison:
            // !data.exists() == true negates exists() first.
            Parsed operand = parseUnary(depth + 1);
            if (!isCondition(operand.shape)) fail("'!' needs true or false", column);
            Expression negation{.kind = Expression::Kind::Not};
            negation.operands.push_back(std::move(operand.expression));
            return {std::move(negation), Shape::Boolean};
        }
        return parsePostfix(depth + 1);
    }

    Parsed parsePostfix(int depth) {
        Parsed target = parsePrimary(depth + 1);
        while (atSymbol(".")) {
            // The loop does not recurse, but each '.' may wrap the target in another node that
            // evaluation has to descend through. Counting it keeps a long data.parent().parent()
            // chain within the limit.
            enter(++depth);
            advance();
            if (current_.type != Token::Type::Name) fail("expected a name after '.'");
            const std::string name = current_.text;
            const std::size_t column = current_.column;
            advance();
            if (target.shape == Shape::Auth) {
                if (name != "uid") fail(fmt::format("unknown property 'auth.{}' (auth has only uid)", name), column);
                // The auth node is replaced, not wrapped, since auth.uid is a kind of its own. Its
                // Scalar shape means that a further '.', as in auth.uid.val(), is refused by
                // parseMethod.
                target = {Expression{.kind = Expression::Kind::AuthUid}, Shape::Scalar};
                continue;
            }
            target = parseMethod(std::move(target), name, column, depth);
        }
        return target;
    }

    Parsed parseMethod(Parsed target, const std::string& name, std::size_t column, int depth) {
        using M = Expression::MethodName;
        struct Known {
            std::string_view name;
            M method;
            // The shape of the call's result, which decides what may follow: child() can be
            // chained further, val() cannot.
            Shape result;
        };
        static constexpr Known kMethods[] = {{"child", M::Child, Shape::Snapshot},
                                             {"parent", M::Parent, Shape::Snapshot},
                                             {"val", M::Val, Shape::Unknown},
                                             {"exists", M::Exists, Shape::Boolean},
                                             {"isNumber", M::IsNumber, Shape::Boolean},
                                             {"isString", M::IsString, Shape::Boolean},
                                             {"isBoolean", M::IsBoolean, Shape::Boolean},
                                             {"hasChildren", M::HasChildren, Shape::Boolean}};
        const Known* known = nullptr;
        for (const auto& candidate : kMethods)
            if (candidate.name == name) known = &candidate;
        if (!known) fail(fmt::format("unknown function '{}'", name), column);
        if (target.shape != Shape::Snapshot)
            fail(fmt::format("'{}()' is called on data, newData or a place below them", name), column);
        Expression call{.kind = Expression::Kind::Method, .method = known->method};
        // The target must be operand 0 and the arguments must follow it, as callMethod reads them
        // by position.
        call.operands.push_back(std::move(target.expression));
        expect("(");
        std::vector<Parsed> arguments;
        if (!atSymbol(")")) {
            // An argument may be any expression, such as child(auth.uid) or child(data.val());
            // whether it suits the method is decided once all of them are read.
            arguments.push_back(parseOr(depth + 1));
            while (atSymbol(",")) {
                advance();
                arguments.push_back(parseOr(depth + 1));
            }
        }
        expect(")");
        // child() refuses null, true and lists here. Scalar does not separate a string from a
        // number, so childKeys() still checks the value during evaluation.
        const bool fits = known->method == M::Child ? arguments.size() == 1 && (arguments[0].shape == Shape::Scalar ||
                                                                                arguments[0].shape == Shape::Unknown)
                          : known->method == M::HasChildren
                              ? arguments.empty() || (arguments.size() == 1 && arguments[0].shape == Shape::List)
                              : arguments.empty();
        if (!fits) {
            const char* wanted = known->method == M::Child         ? "one key"
                                 : known->method == M::HasChildren ? "nothing or a list of keys"
                                                                   : "no arguments";
            fail(fmt::format("'{}()' takes {}", name, wanted), column);
        }
        for (auto& argument : arguments) call.operands.push_back(std::move(argument.expression));
        return {std::move(call), known->result};
    }

    Parsed parsePrimary(int depth) {
        enter(depth);
        // A copy, because advance() overwrites current_ while the text and column are still
        // needed.
        const Token token = current_;
        switch (token.type) {
            case Token::Type::End:
                fail("the expression ends too soon");
            case Token::Type::String:
                advance();
                // The kind is left at its default, Literal.
                return {Expression{.literal = token.text}, Shape::Scalar};
            case Token::Type::Number:
                advance();
                return {Expression{.literal = token.number}, Shape::Scalar};
            case Token::Type::Wildcard:
                // Looked up with its '$', and before advancing, so that the error points at the
                // wildcard itself.
                if (!scope_.wildcards.contains(token.text))
                    fail(fmt::format("unknown variable '{}' (no such wildcard on this path)", token.text));
                advance();
                return {Expression{.kind = Expression::Kind::Wildcard, .name = token.text}, Shape::Scalar};
            case Token::Type::Name:
                return parseName(token);
            case Token::Type::Symbol:
                break;
        }
        if (atSymbol("-")) {
            advance();
            if (current_.type != Token::Type::Number) fail("'-' must be followed by a number", token.column);
            // The number must be taken before the next advance() replaces it. Only a literal can
            // be negated; there is no subtraction, so 1 - 2 stops at the '-'.
            const double number = -current_.number;
            advance();
            return {Expression{.literal = number}, Shape::Scalar};
        }
        if (atSymbol("(")) {
            advance();
            Parsed inner = parseOr(depth + 1);
            expect(")");
            // Parentheses add no node and keep the inner shape, so (data).val() and (auth).uid
            // work as they do without them.
            return inner;
        }
        if (atSymbol("[")) return parseList();
        fail(fmt::format("unexpected '{}'", token.text));
    }

    Parsed parseName(const Token& token) {
        // Moves on first so that a following '(' can be seen below. The token passed in is
        // parsePrimary's copy and survives this, but errors must name its column explicitly.
        advance();
        if (token.text == "true" || token.text == "false")
            return {Expression{.literal = token.text == "true"}, Shape::Boolean};
        if (token.text == "null") return {Expression{.literal = nullptr}, Shape::Null};
        if (token.text == "auth") return {Expression{.kind = Expression::Kind::Auth}, Shape::Auth};
        if (token.text == "data") return {Expression{.kind = Expression::Kind::Data}, Shape::Snapshot};
        if (token.text == "newData" || token.text == "cas") {
            // Refused while parsing, since a read has no written tree and no compare-and-set to
            // ask about.
            if (scope_.isRead) fail(fmt::format("'{}' has no meaning in a read rule", token.text), token.column);
            if (token.text == "cas") return {Expression{.kind = Expression::Kind::Cas}, Shape::Boolean};
            return {Expression{.kind = Expression::Kind::NewData}, Shape::Snapshot};
        }
        // Both cases fail; the next token only decides whether the name is reported as a function
        // or as a variable.
        if (atSymbol("(")) fail(fmt::format("unknown function '{}'", token.text), token.column);
        fail(fmt::format("unknown variable '{}'", token.text), token.column);
    }

    Parsed parseList() {
        advance();
        Expression list{.kind = Expression::Kind::StringList};
        // An empty list is accepted. Text that ends inside the list fails the String check, so the
        // loop cannot run on past the end.
        while (!atSymbol("]")) {
            if (current_.type != Token::Type::String) fail("a list holds quoted keys only");
            list.strings.push_back(current_.text);
            advance();
            if (atSymbol(",")) {
                advance();
                // Without this check the loop condition would quietly accept a trailing comma, as
                // in ['a',].
                if (atSymbol("]")) fail("expected a key after ','");
            } else if (!atSymbol("]")) {
                fail("expected ',' or ']'");
            }
        }
        advance();
        return {std::move(list), Shape::List};
    }

    std::string_view text_;
    const ExpressionScope& scope_;
    std::size_t position_ = 0;
    Token current_;
};

}  // namespace

Expression ExpressionParser::parse(std::string_view text, const ExpressionScope& scope) {
    // The returned tree owns copies of its strings, so the text and the scope may go once this
    // returns.
    return Parser(text, scope).parseWhole();
}

}  // namespace server::rules
