#pragma once
// The tokens of this machine's device sign-ins: "header.claims.signature", each part
// base64url, the signature an HMAC-SHA256 of the first two parts with the installation's
// sign-in key. A token is a secret: the reasons given for refusing one never repeat it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/auth/SignInClaims.h"

namespace platform {

struct SignInTokenCheck {
    /// The claims of an accepted token; nullopt when refused.
    std::optional<SignInClaims> claims;
    /// Why it was refused, for the log; "" when accepted.
    std::string error;
};

class SignInToken {
public:
    /// Tokens longer than this are refused unread.
    static constexpr std::size_t maxLength = 8192;
    /// A token issued this far in the future is still accepted (clocks drift).
    static constexpr std::int64_t allowedClockSkewSeconds = 60;

    /// The claims signed with the key. The key must not be empty. Any thread.
    static std::string sign(const SignInClaims& claims, std::string_view key);
    /// Accepts a token only when `key` signed it, it is of `kind`, from `issuer`, for
    /// `audience`, names an account, and has not expired at `now`. Any thread.
    static SignInTokenCheck verify(std::string_view token, std::string_view key, std::string_view kind,
                                   std::string_view issuer, std::string_view audience,
                                   std::chrono::system_clock::time_point now);
};

}  // namespace platform
