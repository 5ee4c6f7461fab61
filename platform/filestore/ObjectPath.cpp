/*
 * Checks object paths and converts text to and from percent-encoding. The constructor is private
 * and parse() runs checkSegments() before using it, so the other methods can rely on the rules
 * without checking again. The check reads the characters as they stand and decodes nothing:
 * "%2e%2e" passes as an ordinary segment, and its "%" signs become "%25" in urlEncoded().
 */
#include "platform/filestore/ObjectPath.h"

#include <fmt/format.h>

namespace platform {

namespace {
bool fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return false;
}

// Tests each piece between slashes, including the one after the last slash, so "a//b" and "a/"
// both fail with an empty segment.
bool checkSegments(std::string_view path, std::string* why) {
    if (path.empty()) return fail(why, "the path is empty");
    if (path.find('\0') != std::string_view::npos) return fail(why, "the path contains a NUL character");
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find('/', start);
        std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty()) return fail(why, "the path has an empty segment");
        if (segment == "." || segment == "..") return fail(why, "the path has a \".\" or \"..\" segment");
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
}  // namespace

std::optional<ObjectPath> ObjectPath::parse(std::string_view text, std::string* why) {
    // Only one slash is dropped: "//a" becomes "/a", whose first segment is empty, and is refused.
    if (text.starts_with('/')) text.remove_prefix(1);
    if (!checkSegments(text, why)) return std::nullopt;
    return ObjectPath(std::string(text));
}

std::string ObjectPath::urlEncoded() const { return percentEncode(text_, true); }

bool ObjectPath::isInside(std::string_view prefix, std::string* rest) const {
    // This is a plain text comparison, so the prefix needs its closing "/" to mean a folder;
    // without it "Images" would also match "Images2/7.png". A path equal to the prefix is not
    // inside it, so *rest is not empty on success.
    if (!std::string_view(text_).starts_with(prefix) || text_.size() == prefix.size()) return false;
    if (rest) *rest = text_.substr(prefix.size());
    return true;
}

std::string percentEncode(std::string_view text, bool keepSlashes) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // A plain char can be negative; the unsigned value keeps each byte at two hex digits, such
        // as %C3.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || (keepSlashes && c == '/')) {
            out.push_back(ch);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be there: "%4" has size 2, so 0 + 2 >= 2 refuses it. "%41" passes and
        // gives 4 * 16 + 1 = 65, an "A".
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace platform
