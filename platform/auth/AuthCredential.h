#pragma once
// What the authentication service accepts in exchange for a user: the tokens a device
// sign-in handed to the game. They are secrets: keep them in memory only, never log them.

#include <string>

#include "platform/auth/AuthProvider.h"

namespace platform {

struct AuthCredential {
    AuthProvider provider = AuthProvider::Google;
    /// Google: the id token of the device sign-in; empty for Facebook.
    std::string idToken;
    /// Google: the access token (or the server auth code in its place); Facebook: the
    /// access token text.
    std::string accessToken;
};

/// A Google credential from the device sign-in's id token and access token.
AuthCredential googleCredential(std::string idToken, std::string accessToken);
/// A Facebook credential from the login's access token text.
AuthCredential facebookCredential(std::string accessToken);

}  // namespace platform
