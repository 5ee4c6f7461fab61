#pragma once
#include <string>

#include "platform/auth/AuthProvider.h"

namespace platform {

/// An account of this machine that its device sign-ins offer the player.
struct LocalAccount {
    AuthProvider kind = AuthProvider::Google;
    /// The account's id with its provider: digits, made once when the account is created.
    std::string id;
    std::string name;
    std::string email;
    /// "" when the account has no picture.
    std::string pictureUrl;

    /// The first word of the name.
    std::string givenName() const;

    bool operator==(const LocalAccount&) const = default;
};

}  // namespace platform
