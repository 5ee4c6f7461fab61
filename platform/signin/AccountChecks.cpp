/*
 * Stateless text tests: the address is scanned here, while the id goes unchanged to the tree-key
 * check.
 */
#include "platform/signin/AccountChecks.h"

#include <algorithm>

#include "platform/tree/TreeKey.h"

namespace platform {

bool looksLikeEmail(std::string_view email) {
    const auto at = email.find('@');
    // The cast keeps bytes above 0x7F, such as those of UTF-8 letters, from comparing as negative
    // and so counting as blank.
    const bool blank = std::any_of(email.begin(), email.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
    return at != std::string_view::npos && at > 0 && at + 1 < email.size() &&
           email.find('@', at + 1) == std::string_view::npos && !blank;
}

bool isPlayerId(std::string_view id) { return isValidTreeKey(id); }

}  // namespace platform
