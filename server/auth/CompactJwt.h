#pragma once
// Compact JSON Web Tokens, "header.claims.signature" in base64url, signed with a TokenKey.
// Reading one only takes it apart: whether its signature, issuer, audience and times are
// good is the caller's to check (IdTokens, TrustedProviders).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/auth/TokenKey.h"

namespace server::auth {

struct CompactJwt {
    /// Tokens longer than this are refused unread.
    static constexpr std::size_t maxLength = 16384;

    nlohmann::json header;
    nlohmann::json claims;
    /// "header.claims", the bytes the signature covers.
    std::string signedPart;
    std::string signature;

    /// The claims signed with the key, the header naming its algorithm and id. Any thread.
    static std::string sign(const nlohmann::json& claims, const TokenKey& key);
    /// The token taken apart; nullopt with the reason in *error (never the token itself)
    /// when it is too long, not three base64url parts, or its header or claims are not JSON
    /// objects. Any thread.
    static std::optional<CompactJwt> parse(std::string_view token, std::string* error);

    /// The claim's text; "" when it is missing or not a string.
    std::string textClaim(const char* name) const;

    /// Whether the header names the key's algorithm and the key signed it.
    bool signedBy(const TokenKey& key) const;
};

}  // namespace server::auth
