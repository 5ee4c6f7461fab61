/*
 * Picks the token, kind, issuer and client id by the credential's provider and has them verified
 * together, so a token made for one provider cannot pass under the other's rules.
 */
#include "platform/auth/DeviceCredentialCheck.h"

namespace platform {

SignInTokenCheck checkDeviceCredential(const AuthCredential& credential, std::string_view key,
                                       std::string_view googleClientId, std::string_view facebookAppId,
                                       std::chrono::system_clock::time_point now) {
    const bool google = credential.provider == AuthProvider::Google;
    const std::string& token = google ? credential.idToken : credential.accessToken;
    return SignInToken::verify(token, key, google ? kGoogleIdToken : kFacebookAccessToken,
                               google ? kGoogleIssuer : kFacebookIssuer, google ? googleClientId : facebookAppId, now);
}

}  // namespace platform
