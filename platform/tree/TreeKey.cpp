#include "platform/tree/TreeKey.h"

#include <charconv>
#include <cstdint>

namespace platform {

bool isValidTreeKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
        switch (c) {
            case '.':
            case '$':
            case '#':
            case '[':
            case ']':
            case '/':
                return false;
            default:
                break;
        }
    }
    return true;
}

std::optional<std::string> firstInvalidTreeKey(std::span<const std::string> path) {
    for (const auto& key : path)
        if (!isValidTreeKey(key)) return key;
    return std::nullopt;
}

std::optional<std::int32_t> treeKeyAsInteger(std::string_view key) {
    std::string_view digits = key;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 11) return std::nullopt;
    // "-0" and "007" are names, not numbers: only one spelling of each number sorts as one.
    if (digits.front() == '0' && (digits.size() > 1 || digits.size() != key.size())) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return value;
}

namespace {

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
    if (numberA && numberB) return *numberA < *numberB ? -1 : (*numberA > *numberB ? 1 : 0);
    if (numberA) return -1;
    if (numberB) return 1;
    // string_view compares as unsigned bytes (char_traits<char> behaves like memcmp).
    int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace platform
