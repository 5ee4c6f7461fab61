#pragma once
#include <string>

namespace platform {

/// What the Google sign-in on the device is asked for.
struct GoogleSignInConfiguration {
    std::string webClientId;
    bool requestIdToken = false;
    bool requestAuthCode = false;
    bool requestEmail = false;
    bool requestProfile = false;
    bool useGameSignIn = false;

    bool operator==(const GoogleSignInConfiguration&) const = default;
};

}  // namespace platform
