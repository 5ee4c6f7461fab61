#pragma once
#include <string>

namespace platform {

/// The account a Google sign-in on the device ended with. The tokens are secrets: keep them
/// in memory, never log them. What the configuration did not ask for is "".
struct GoogleSignInUser {
    std::string userId;
    std::string idToken;
    std::string authCode;
    std::string email;
    std::string displayName;
    std::string givenName;
    std::string imageUrl;
};

}  // namespace platform
