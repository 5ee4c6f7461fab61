#pragma once
#include <optional>
#include <string>

#include "platform/signin/FacebookAccessToken.h"

namespace platform {

/// How a Facebook login ended: with a token, cancelled, or with an error text.
struct FacebookLoginResult {
    bool cancelled = false;
    /// "" unless the login failed.
    std::string error;
    std::optional<FacebookAccessToken> accessToken;
};

}  // namespace platform
