/*
 * Evaluates a plural rule by walking its text anew for each number; no parsed tree is kept.
 * parse() cuts the form count and the expression out of the header value and tries the expression
 * on six sample numbers, and formFor() later runs the same evaluator on the stored text. Inside
 * the evaluator each precedence level calls the next tighter one, all moving one shared position
 * forward. An error sets a flag that run() checks at the end.
 */
#include "engine/PluralRule.h"

#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

// A recursive descent over the expression with C's precedence; `failed` marks a text that
// is not such an expression (the caller then refuses the rule).
class Evaluator {
public:
    // Keeps a view, so the text must outlive the evaluator. The position never goes back, so one
    // instance serves one run.
    Evaluator(std::string_view text, unsigned long n) : text_(text), n_(n) {}

    // Text left over after a complete expression is a failure as well: "n 1" stops after the n and
    // gives nullopt.
    std::optional<unsigned long> run() {
        const unsigned long value = conditional();
        skipSpace();
        if (failed_ || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Consumes the token if it comes next. On a mismatch only blanks are skipped, so callers can
    // try one token after another.
    bool take(std::string_view token) {
        skipSpace();
        if (text_.substr(at_, token.size()) != token) return false;
        // "<" must not take the first character of "<=", nor "!" that of "!=".
        if (token.size() == 1 && at_ + 1 < text_.size() && text_[at_ + 1] == '=' &&
            (token == "<" || token == ">" || token == "!" || token == "=")) {
            return false;
        }
        at_ += token.size();
        return true;
    }

    // Both branches are parsed whatever the test says, because the position has to move past them;
    // the test only picks the value. Recursing for the last branch groups to the right: n==0 ? 0 :
    // n==1 ? 1 : 2 gives 1 for n = 1.
    unsigned long conditional() {
        const unsigned long test = logicalOr();
        if (!take("?")) return test;
        const unsigned long yes = conditional();
        if (!take(":")) failed_ = true;
        const unsigned long no = conditional();
        return test ? yes : no;
    }
    // The call stands left of || on purpose: with the operands swapped, a value of 1 would
    // short-circuit it and leave the right side unread. logicalAnd() keeps the same order for a
    // value of 0.
    unsigned long logicalOr() {
        unsigned long value = logicalAnd();
        while (take("||")) value = (logicalAnd() || value) ? 1 : 0;
        return value;
    }
    unsigned long logicalAnd() {
        unsigned long value = equality();
        while (take("&&")) value = (equality() && value) ? 1 : 0;
        return value;
    }
    unsigned long equality() {
        unsigned long value = relation();
        for (;;) {
            if (take("==")) {
                value = value == relation();
            } else if (take("!=")) {
                value = value != relation();
            } else {
                return value;
            }
        }
    }
    // Chains run left to right on 0 or 1, as in C: 3 > 2 > 1 becomes 1 > 1, which is 0.
    unsigned long relation() {
        unsigned long value = sum();
        for (;;) {
            if (take("<=")) {
                value = value <= sum();
            } else if (take(">=")) {
                value = value >= sum();
            } else if (take("<")) {
                value = value < sum();
            } else if (take(">")) {
                value = value > sum();
            } else {
                return value;
            }
        }
    }
    // Arithmetic is unsigned and wraps: at n = 1, n - 2 is the largest unsigned long, not -1.
    unsigned long sum() {
        unsigned long value = product();
        for (;;) {
            if (take("+")) {
                value += product();
            } else if (take("-")) {
                value -= product();
            } else {
                return value;
            }
        }
    }
    unsigned long product() {
        unsigned long value = unary();
        for (;;) {
            if (take("*")) {
                value *= unary();
            } else if (take("/") || take("%")) {
                // take() has just moved past the operator, so the character before the position
                // tells which of the two it was.
                const bool remainder = text_[at_ - 1] == '%';
                const unsigned long divisor = unary();
                // A division by zero is the translator's mistake: the rule is refused.
                if (divisor == 0) {
                    failed_ = true;
                    return 0;
                }
                value = remainder ? value % divisor : value / divisor;
            } else {
                return value;
            }
        }
    }
    unsigned long unary() {
        if (take("!")) return unary() ? 0 : 1;
        return primary();
    }
    unsigned long primary() {
        skipSpace();
        // Depth grows with nested parentheses; the 65th level fails the rule.
        if (++depth_ > 64) {
            failed_ = true;
            return 0;
        }
        unsigned long value = 0;
        if (take("(")) {
            value = conditional();
            if (!take(")")) failed_ = true;
        } else if (take("n")) {
            value = n_;
        } else if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
                value = value * 10 + static_cast<unsigned long>(text_[at_++] - '0');
            }
        } else {
            // The end of the text lands here too, so an operator without its right operand fails.
            failed_ = true;
        }
        --depth_;
        return value;
    }

    std::string_view text_;
    unsigned long n_;
    std::size_t at_ = 0;
    int depth_ = 0;
    bool failed_ = false;
};

// Runs to the next semicolon, or to the end of the text when there is none; a missing key gives an
// empty view.
std::string_view valueAfter(std::string_view text, std::string_view key) {
    const auto at = text.find(key);
    if (at == std::string_view::npos) return {};
    text.remove_prefix(at + key.size());
    return text.substr(0, text.find(';'));
}

}  // namespace

std::optional<PluralRule> PluralRule::parse(std::string_view pluralForms) {
    const std::string_view count = valueAfter(pluralForms, "nplurals=");
    // This key cannot match inside "nplurals=", where an s stands before the equals sign.
    const std::string_view expression = valueAfter(pluralForms, "plural=");
    if (count.empty() || expression.empty()) return std::nullopt;
    // strtoul gives 0 when there are no digits, which the range check below refuses.
    const unsigned long forms = std::strtoul(std::string(count).c_str(), nullptr, 10);
    if (forms < 1 || forms > 6) return std::nullopt;
    PluralRule rule;
    rule.expression_ = std::string(expression);
    rule.count_ = static_cast<unsigned>(forms);
    // A rule that does not read as an expression for a few numbers is not used at all.
    for (unsigned long n : {0UL, 1UL, 2UL, 5UL, 11UL, 101UL}) {
        if (!Evaluator(rule.expression_, n).run()) return std::nullopt;
    }
    return rule;
}

// A failed run or a form past the count falls back to the first form for one and the last for
// other numbers: with 2 forms, a result of 3 at n = 5 becomes form 1. parse() does not check
// results against the count, so this keeps the index in range.
unsigned PluralRule::formFor(unsigned long n) const {
    const auto form = Evaluator(expression_, n).run();
    if (!form || *form >= count_) return n == 1 ? 0 : count_ - 1;
    return static_cast<unsigned>(*form);
}

}  // namespace engine
