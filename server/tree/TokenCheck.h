#pragma once
// What the tree needs to know of an ID token: whose it is, until when, or why it is refused.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace server::tree {

struct TokenCheck {
    std::optional<std::string> uid;  // set when the token is good
    std::optional<std::chrono::system_clock::time_point> expiresAt;
    std::string refusal;  // why not, when uid is unset: never the token itself
};

/// Checks a token; without one configured, every token is refused.
using TokenVerifier = std::function<TokenCheck(const std::string& token)>;

}  // namespace server::tree
