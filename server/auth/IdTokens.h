#pragma once
// The server's own ID tokens: compact JWTs signed with the server's Ed25519 key, naming the
// player's uid in "sub". Any server process checks them with the public key alone, so a
// player signed in at one server is known to every other that shares the keys folder.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/auth/TokenKey.h"

namespace server::auth {

enum class TokenVerdict {
    Accepted,
    /// No token was given.
    Missing,
    /// Not a token at all, or one without the claims every token of ours carries.
    Malformed,
    /// A bad signature, another key, another issuer or another audience.
    Forged,
    Expired,
};

struct IdTokenCheck {
    TokenVerdict verdict = TokenVerdict::Missing;
    /// The signed-in player's uid; "" unless accepted.
    std::string uid;
    /// Seconds since 1970; 0 unless accepted.
    std::int64_t expiresAt = 0;
    /// Why it was refused, for the log; never the token itself.
    std::string reason;
};

struct IdTokenHolder {
    std::string uid;
    std::string displayName;
    std::string email;
};

class IdTokens {
public:
    static constexpr std::string_view issuer = "lumapip-server";
    static constexpr std::string_view audience = "lumapip";
    /// A token issued this far in the future is still accepted (the clocks of two servers drift).
    static constexpr std::int64_t allowedClockSkewSeconds = 60;

    /// `key` signs when it has its private half; a public key alone can only verify.
    IdTokens(TokenKey key, std::chrono::seconds lifetime);

    /// A token for the player, valid from `now` for the lifetime. Needs the private key.
    std::string issue(const IdTokenHolder& holder, std::chrono::system_clock::time_point now) const;
    /// Whether the token is ours and still valid at `now`. Any thread.
    IdTokenCheck verify(std::string_view token, std::chrono::system_clock::time_point now) const;

    std::chrono::seconds lifetime() const { return lifetime_; }
    const TokenKey& key() const { return key_; }

private:
    TokenKey key_;
    std::chrono::seconds lifetime_;
};

/// Seconds since 1970.
std::int64_t unixSeconds(std::chrono::system_clock::time_point time);

}  // namespace server::auth
