#pragma once
// What a device sign-in of this machine handed over, checked before anyone trusts it: a
// Google id token or a Facebook access token signed with the installation's sign-in key,
// of its kind, from its issuer, for the configured client id and not expired. Both the
// local sign-in service and the server's sign-in client start from this.

#include <chrono>
#include <string_view>

#include "platform/auth/AuthCredential.h"
#include "platform/auth/SignInToken.h"

namespace platform {

/// A Google credential is judged by its id token (its access token does not say who the
/// player is); a Facebook one by its access token. Any thread.
SignInTokenCheck checkDeviceCredential(const AuthCredential& credential, std::string_view key,
                                       std::string_view googleClientId, std::string_view facebookAppId,
                                       std::chrono::system_clock::time_point now);

}  // namespace platform
