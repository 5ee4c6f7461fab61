#pragma once
// Which plural form of a translation a number takes, read from a catalog's header line
// "Plural-Forms: nplurals=2; plural=(n != 1);". The rule is a small C expression of n
// (?: || && == != < > <= >= + - * / % ! and parentheses), the language the translators'
// tools write.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PluralRule {
public:
    /// English's rule: the first form for one, the second for any other number.
    PluralRule() = default;
    /// The rule of a "Plural-Forms" value; nullopt when it does not parse or its count of
    /// forms is not between 1 and 6.
    static std::optional<PluralRule> parse(std::string_view pluralForms);

    /// The form for `n`, always below formCount().
    unsigned formFor(unsigned long n) const;
    unsigned formCount() const { return count_; }

private:
    std::string expression_ = "n != 1";
    unsigned count_ = 2;
};

}  // namespace engine
