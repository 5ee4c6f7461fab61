#pragma once
#include <string>

namespace platform {

/// One error of a failed Google sign-in.
struct GoogleSignInError {
    /// Status codes of this machine's sign-in.
    static constexpr int developerError = 10;  ///< not configured, or no sign-in key
    static constexpr int signInFailed = 12500;

    int statusCode = 0;
    std::string message;
};

}  // namespace platform
