/*
 * Parses a compiled message catalog held in memory and answers lookups from the map it builds.
 * Catalog::fromMo checks size, byte order and revision, then fetches each original and its
 * translation through Reader, which checks bounds and gives nullopt for what lies outside. The
 * entry with the empty original sets rule_ and language_, the others fill entries_, and find and
 * findPlural then only read them. The first damaged entry refuses the whole catalog, so a caller
 * does not get a half-filled one.
 */
#include "engine/Catalog.h"

#include <algorithm>

namespace engine {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

class Reader {
public:
    // Despite its name, `swapped` does not depend on the machine: false reads words lowest byte
    // first, true highest byte first. The bytes are borrowed, so they must outlive the reader and
    // the views it returns.
    Reader(std::span<const std::uint8_t> bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

    std::optional<std::uint32_t> word(std::uint64_t at) const {
        // `at` is 64 bits wide and built from 32-bit values, so adding to it cannot wrap round and
        // slip past this check.
        if (at + 4 > bytes_.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Builds the value from its highest byte down: unswapped, the bytes de 12 04 95 are
            // taken as 95, 04, 12, de and give 0x950412de.
            const std::uint32_t byte = bytes_[at + static_cast<std::uint64_t>(swapped_ ? i : 3 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }
    // The string of table entry `index` at `table`; nullopt when it lies outside the file
    // or lacks its ending '\0'.
    std::optional<std::string_view> string(std::uint32_t table, std::uint32_t index) const {
        const std::uint64_t entry = static_cast<std::uint64_t>(table) + static_cast<std::uint64_t>(index) * 8;
        const auto length = word(entry);
        const auto offset = word(entry + 4);
        if (!length || !offset) return std::nullopt;
        const std::uint64_t end = static_cast<std::uint64_t>(*offset) + *length;
        // The ending '\0' must itself be inside the file: with offset 28 and length 5, byte 33 has
        // to exist and be zero. Hence >= and not >.
        if (end >= bytes_.size() || bytes_[end] != 0) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + *offset, *length);
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool swapped_;
};

// Gives at least one part, even for empty text, so find and findPlural may call front() and back()
// unchecked. "a\0b" gives "a" and "b".
std::vector<std::string> splitAtNul(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        const auto end = text.find('\0');
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

// The value of a header line "Name: value", without the spaces around it.
std::optional<std::string_view> headerField(std::string_view header, std::string_view name) {
    // `name` includes its colon and must open the line, so "Language:" does not match
    // "Language-Team:". On a last line without a newline, `end` is the header's size, and the step
    // past it ends the loop.
    for (std::size_t start = 0; start < header.size();) {
        const std::size_t end = std::min(header.find('\n', start), header.size());
        std::string_view line = header.substr(start, end - start);
        if (line.substr(0, name.size()) == name) {
            line.remove_prefix(name.size());
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
            return line;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

Catalog Catalog::untranslated(std::string language) {
    Catalog catalog;
    catalog.language_ = std::move(language);
    return catalog;
}

std::optional<Catalog> Catalog::fromMo(std::span<const std::uint8_t> bytes, std::string& error) {
    // The header is five words of 4 bytes. Past this check the word() calls at 0 to 16 succeed, so
    // their value_or(0) only unwraps.
    if (bytes.size() < 20) {
        error = "too short for a message catalog";
        return std::nullopt;
    }
    const std::uint32_t magic = Reader(bytes, false).word(0).value_or(0);
    if (magic != kMagic && magic != kSwappedMagic) {
        error = "not a message catalog";
        return std::nullopt;
    }
    const Reader reader(bytes, magic == kSwappedMagic);
    const std::uint32_t revision = reader.word(4).value_or(0);
    // The upper 16 bits hold the major revision: 0x00010000 gives 1 and is read, 0x00020000 gives
    // 2 and is refused.
    if ((revision >> 16) > 1) {
        error = "a message catalog of an unknown revision";
        return std::nullopt;
    }
    const std::uint32_t count = reader.word(8).value_or(0);
    const std::uint32_t originals = reader.word(12).value_or(0);
    const std::uint32_t translations = reader.word(16).value_or(0);
    // Each table takes 8 bytes per entry, so an absurd count is refused before the loop: 100 bytes
    // allow at most 12 entries. The multiplication is done in 64 bits because it could overflow
    // 32.
    if (static_cast<std::uint64_t>(count) * 8 > bytes.size()) {
        error = "a message catalog that is cut short";
        return std::nullopt;
    }
    Catalog catalog;
    std::vector<std::pair<std::string, std::vector<std::string>>> plurals;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto original = reader.string(originals, i);
        const auto translation = reader.string(translations, i);
        if (!original || !translation) {
            error = "a message catalog that is cut short or damaged (entry " + std::to_string(i) + ")";
            return std::nullopt;
        }
        if (original->empty()) {
            if (auto forms = headerField(*translation, "Plural-Forms:")) {
                // A rule that does not parse leaves the default rule_ in place; the catalog is
                // still accepted.
                if (auto rule = PluralRule::parse(*forms)) catalog.rule_ = *rule;
            }
            catalog.language_ = std::string(headerField(*translation, "Language:").value_or(""));
            continue;
        }
        // msgfmt leaves untranslated entries out; an empty one would blank a text.
        if (translation->empty()) continue;
        // The key keeps the '\0' inside a plural original, which is what findPlural looks up. If
        // an original occurs twice, the first one stays.
        catalog.entries_.emplace(std::string(*original), splitAtNul(*translation));
    }
    return catalog;
}

// The pointer leads into entries_, so it is good only while this catalog lives. A plural is not
// found by its singular alone, since its key is "one\0many".
const std::string* Catalog::find(std::string_view original) const {
    const auto it = entries_.find(original);
    return it == entries_.end() ? nullptr : &it->second.front();
}

const std::string* Catalog::findPlural(std::string_view one, std::string_view many, unsigned long n) const {
    std::string key(one);
    key += '\0';
    key += many;
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const unsigned form = rule_.formFor(n);
    // A rule may ask for more forms than the translation has: with two forms and form 2, the last
    // one is used instead of reading past the end.
    return form < it->second.size() ? &it->second[form] : &it->second.back();
}

}  // namespace engine
