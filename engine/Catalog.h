#pragma once
// One language's translations, read from a compiled message catalog (a GNU ".mo" file, as
// msgfmt writes it). Read by the game itself, so it needs no locale installed on the
// device: the C library's gettext finds a catalog only through a system locale of that
// language, and phones and build machines often have none but "C".
//
// The file: a header of 32-bit words (magic 0x950412de in the file's byte order, revision,
// count N, offset of the originals' table, offset of the translations' table), then two
// tables of N (length, offset) pairs, sorted by original. An original holding a plural is
// "one\0many"; its translation is the forms one after another, each ended by '\0'. The
// entry with the empty original is the header, whose "Plural-Forms" line gives the rule.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PluralRule.h"

namespace engine {

class Catalog {
public:
    /// The catalog in `bytes`; nullopt, with what is wrong in `error`, when they are not a
    /// whole catalog (a cut or damaged file is refused, never read past its end).
    static std::optional<Catalog> fromMo(std::span<const std::uint8_t> bytes, std::string& error);

    /// The translation of `original`, or nullptr when the catalog has none.
    const std::string* find(std::string_view original) const;
    /// The form of `one`/`many` for `n`, or nullptr when the catalog has no translation of it.
    const std::string* findPlural(std::string_view one, std::string_view many, unsigned long n) const;
    /// Every translated original (plurals as "one\0many") with its translation, for checks.
    const std::map<std::string, std::vector<std::string>, std::less<>>& entries() const { return entries_; }
    const PluralRule& pluralRule() const { return rule_; }
    /// The language its header names ("Language: de"); empty when it names none.
    const std::string& language() const { return language_; }
    /// A catalog without translations that stands for `language`: texts stay English.
    static Catalog untranslated(std::string language);

private:
    // Each original's forms: one for a plain text, formCount() for a plural.
    std::map<std::string, std::vector<std::string>, std::less<>> entries_;
    PluralRule rule_;
    std::string language_;
};

}  // namespace engine
