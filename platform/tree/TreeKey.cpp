#include "platform/tree/TreeKey.h"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

namespace platform {

namespace {

bool isForbiddenKeyByte(char c) {
    // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
    // signed and be refused as control characters.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
    switch (c) {
        case '.':
        case '$':
        case '#':
        case '[':
        case ']':
        case '/':
            return true;
        default:
            return false;
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. A key that is not
// UTF-8 could not be stored or answered as JSON text.
bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) return false;
        }
        at += length;
    }
    return true;
}

// The start of a key for a message: a refused key may be as long as the line it came in.
std::string keyForMessage(std::string_view key) {
    constexpr std::size_t shown = 40;
    std::string text;
    for (char c : key.substr(0, shown)) {
        auto byte = static_cast<unsigned char>(c);
        text += byte < 0x20 || byte >= 0x7f ? fmt::format("\\x{:02x}", byte) : std::string(1, c);
    }
    if (key.size() > shown) text += "...";
    return text;
}

}  // namespace

bool isValidTreeKey(std::string_view key) {
    if (key.empty() || key.size() > maxTreeKeyBytes) return false;
    for (char c : key)
        if (isForbiddenKeyByte(c)) return false;
    return isValidUtf8(key);
}

std::optional<std::string> treeKeyProblem(std::string_view key) {
    if (isValidTreeKey(key)) return std::nullopt;
    if (key.empty()) return "an empty key may not name a node";
    if (key.size() > maxTreeKeyBytes)
        return fmt::format("the key \"{}\" is {} bytes long; a key may have at most {}", keyForMessage(key), key.size(),
                           maxTreeKeyBytes);
    if (!isValidUtf8(key)) return fmt::format("the key \"{}\" is not valid UTF-8", keyForMessage(key));
    return fmt::format("the key \"{}\" may not name a node", keyForMessage(key));
}

std::optional<std::string> firstInvalidTreeKey(std::span<const std::string> path) {
    for (const auto& key : path)
        if (!isValidTreeKey(key)) return key;
    return std::nullopt;
}

std::optional<std::int32_t> treeKeyAsInteger(std::string_view key) {
    std::string_view digits = key;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    // A coarse bound only; from_chars below settles the exact range, so "2147483648" has few
    // enough digits but is still no integer key.
    if (digits.empty() || digits.size() > 11) return std::nullopt;
    // "-0" and "007" are names, not numbers: only one spelling of each number sorts as one.
    if (digits.front() == '0' && (digits.size() > 1 || digits.size() != key.size())) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int32_t value = 0;
    // Parses the whole key, not digits, because from_chars reads the minus sign itself.
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return value;
}

namespace {

// False means treeKeyAsInteger would surely fail; true promises nothing, as "-x" and "7up" show.
bool mayBeInteger(std::string_view key) {
    return !key.empty() && (key.front() == '-' || (key.front() >= '0' && key.front() <= '9'));
}

}  // namespace

int compareTreeKeys(std::string_view a, std::string_view b) {
    // Most keys are names (ids, field names): compare those without parsing.
    if (!mayBeInteger(a) && !mayBeInteger(b)) {
        int order = a.compare(b);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    auto numberA = treeKeyAsInteger(a);
    auto numberB = treeKeyAsInteger(b);
    // Each number has one accepted spelling, so a 0 here means the same text. For example, "9"
    // sorts before "10", and both before "007", which is compared as a name.
    if (numberA && numberB) return *numberA < *numberB ? -1 : (*numberA > *numberB ? 1 : 0);
    if (numberA) return -1;
    if (numberB) return 1;
    // string_view compares as unsigned bytes (char_traits<char> behaves like memcmp).
    int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace platform
