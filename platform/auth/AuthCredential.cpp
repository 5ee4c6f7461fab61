/*
 * Moves the tokens into the credential in field order; a Facebook credential carries its single
 * token in accessToken.
 */
#include "platform/auth/AuthCredential.h"

namespace platform {

AuthCredential googleCredential(std::string idToken, std::string accessToken) {
    return {AuthProvider::Google, std::move(idToken), std::move(accessToken)};
}

AuthCredential facebookCredential(std::string accessToken) {
    return {AuthProvider::Facebook, {}, std::move(accessToken)};
}

}  // namespace platform
