#pragma once
// A sign-in at the game's server: who the player is there, and the tokens that prove it.
// The tokens are secrets: they live in memory and in their own owner-only file, never in a
// log line.

#include <cstdint>
#include <string>

#include "platform/auth/AuthUser.h"

namespace platform {

struct AuthSession {
    /// The user id is the server's uid.
    AuthUser user;
    std::string idToken;
    std::string refreshToken;
    /// When the ID token stops being accepted, in seconds since 1970.
    std::int64_t idTokenExpiresAt = 0;

    bool operator==(const AuthSession&) const = default;
};

}  // namespace platform
