#pragma once
// The identity providers whose tokens the sign-in service accepts, each with the issuers,
// audiences (our client ids with it) and public keys it is trusted with. They are read from
// a JSON object of this shape, a provider's keys in the JWKS shape it publishes:
//
//   {"google": {"issuer": ["https://accounts.google.com", "accounts.google.com"],
//               "audience": "1234-abc.apps.googleusercontent.com",
//               "jwks": {"keys": [{"kty": "RSA", "kid": "...", "n": "...", "e": "AQAB"}]}},
//    "facebook": {...}}
//
// "issuer" and "audience" take one text or a list. Only "google" and "facebook" are known.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/auth/TokenKey.h"

namespace server::auth {

/// Who a provider's token says the player is.
struct ProviderIdentity {
    std::string provider;
    /// The player's id with the provider.
    std::string subject;
    std::string name;
    std::string email;
    /// "" when the account has no picture.
    std::string picture;
};

struct ProviderTokenCheck {
    /// Set when the token was accepted.
    std::optional<ProviderIdentity> identity;
    /// Why it was refused, for the log and the answer; never the token itself.
    std::string reason;
};

struct TrustedProvider {
    std::vector<std::string> issuers;
    std::vector<std::string> audiences;
    std::vector<TokenKey> keys;
};

class TrustedProviders {
public:
    static constexpr std::int64_t allowedClockSkewSeconds = 60;

    /// The providers of a configuration object; nullopt with the reason (naming the provider
    /// and key that is wrong) in *error. Any thread.
    static std::optional<TrustedProviders> parse(const nlohmann::json& configuration, std::string* error);
    /// Whether the name is one the sign-in service knows ("google", "facebook").
    static bool isKnownProvider(std::string_view name);

    /// Adds or replaces the provider's entries with those of another configuration.
    void merge(TrustedProviders other);
    bool trusts(std::string_view provider) const { return providers_.find(provider) != providers_.end(); }
    /// The names of the providers trusted, in order.
    std::vector<std::string> names() const;

    /// Accepts the token only when a key of the provider signed it, it comes from one of the
    /// provider's issuers, is for one of our audiences, names a subject and has not expired
    /// at `now`. Any thread.
    ProviderTokenCheck verify(std::string_view provider, std::string_view token,
                              std::chrono::system_clock::time_point now) const;

private:
    std::map<std::string, TrustedProvider, std::less<>> providers_;
};

}  // namespace server::auth
