#pragma once
#include <string>

#include "platform/auth/AuthProvider.h"

namespace platform {

/// A user of the authentication service. The user id is the service's own and stays the
/// same for an account across sign-ins.
struct AuthUser {
    std::string userId;
    std::string displayName;
    std::string email;
    /// "" when the account has no picture.
    std::string photoUrl;
    AuthProvider provider = AuthProvider::Google;
    /// The id the player's data is kept under when the service decides it (a server whose
    /// rules let a player write only under their own uid); "" when the device sign-in's
    /// account id names the player.
    std::string playerId;

    bool operator==(const AuthUser&) const = default;
};

}  // namespace platform
