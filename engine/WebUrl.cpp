/*
 * Answers from a URL's text alone, keeping no state between calls. The refusal check extracts the
 * scheme, then looks for it among the request's allowed ones. Both sides are lowered first, so
 * "HTTPS:" matches an allowed "https".
 */
#include "engine/WebUrl.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/Log.h"

namespace engine {

namespace {

std::string lowercase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSchemeText(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// Expects `scheme` already in lower case; an empty allowed list refuses every scheme.
bool allows(const WebRequestOptions& options, const std::string& scheme) {
    return std::any_of(options.allowedSchemes.begin(), options.allowedSchemes.end(),
                       [&](const std::string& allowed) { return lowercase(allowed) == scheme; });
}

}  // namespace

std::string webUrlScheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || !isSchemeText(url.substr(0, colon))) return {};
    return lowercase(std::string(url.substr(0, colon)));
}

std::string webUrlForLog(std::string_view url) {
    auto end = url.find_first_of("?#");
    std::string shown(url.substr(0, end));
    auto authority = shown.find("://");
    if (authority != std::string::npos) {
        authority += 3;
        auto pathStart = shown.find('/', authority);
        auto at = shown.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
        // rfind may also hit an '@' before "://", which must not be erased from.
        if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
    }
    return quote(shown);
}

std::string webUrlSchemeList(const std::vector<std::string>& schemes, bool withFile) {
    std::string list;
    for (const auto& scheme : schemes) {
        auto name = lowercase(scheme);
        // Dropping malformed names also keeps a comma inside an entry from splitting it into two
        // schemes.
        if (!isSchemeText(name) || (!withFile && name == "file")) continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

std::string webUrlRefusal(const WebRequest& request) {
    const auto scheme = webUrlScheme(request.url());
    if (scheme.empty()) return "scheme refused: the URL has no scheme";
    if (!allows(request.options(), scheme)) {
        return fmt::format("scheme refused: \"{}\" is not allowed for this request", scheme);
    }
    return {};
}

}  // namespace engine
