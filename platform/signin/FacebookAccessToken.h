#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// The access token of a Facebook login. Its text is a secret: keep it in memory, never log it.
struct FacebookAccessToken {
    std::string tokenString;
    std::string userId;
    std::vector<std::string> permissions;
    /// Seconds since 1970.
    std::int64_t expiresAt = 0;
};

}  // namespace platform
