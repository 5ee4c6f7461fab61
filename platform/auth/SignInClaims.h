#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What a sign-in token says about an account, as the device sign-in of this machine signs
/// it and the local authentication service reads it back.
struct SignInClaims {
    /// What the token is for: kGoogleIdToken or kFacebookAccessToken.
    std::string kind;
    /// Who issued it (the device sign-in of its kind).
    std::string issuer;
    /// Whom it is for: the client id the device sign-in was configured with.
    std::string audience;
    /// The account's id with its provider.
    std::string subject;
    std::string email;
    std::string name;
    std::string givenName;
    /// "" when the account has no picture.
    std::string picture;
    /// Seconds since 1970.
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    /// Makes two tokens for the same account differ.
    std::string nonce;

    bool operator==(const SignInClaims&) const = default;
};

inline constexpr std::string_view kGoogleIdToken = "google-id";
inline constexpr std::string_view kFacebookAccessToken = "facebook-access";
inline constexpr std::string_view kGoogleIssuer = "lumapip-local-google";
inline constexpr std::string_view kFacebookIssuer = "lumapip-local-facebook";

}  // namespace platform
