#pragma once
// A development identity provider for "google" and "facebook", so that the game's device
// sign-in stand-ins can sign in at a server with no real provider behind it. It signs its
// tokens with RS256, as both real providers do, so a token of it takes the same path through
// the sign-in service as a real one. Its public keys are published at GET
// /dev-idp/<provider>/keys and trusted by reading that same document.
//
// Anyone who can reach it can sign in as anyone: it is for development and tests only, and
// its routes exist only when the server's settings switch it on.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "server/auth/TokenKey.h"
#include "server/auth/TrustedProviders.h"
#include "server/http/HttpTypes.h"

namespace server::auth {

class DevIdentityProvider {
public:
    static constexpr std::string_view audience = "lumapip-dev";
    /// How long a token it hands out is good for: long enough to be exchanged, as a real one.
    static constexpr std::chrono::seconds tokenLifetime{3600};

    /// Its keys from the keys folder ("dev-idp-google.pem", "dev-idp-facebook.pem"), made
    /// on first start; nullopt with the reason in *error when they cannot be kept.
    static std::optional<DevIdentityProvider> open(const std::filesystem::path& keysFolder, engine::Log& log,
                                                   std::string* error);

    /// The issuer named in its tokens for the provider.
    static std::string issuerFor(std::string_view provider);
    /// The provider's subject for the e-mail: the same on every device and server, so that
    /// the same e-mail is the same player.
    static std::string subjectFor(std::string_view email);

    /// The provider's public keys, as a JWKS document.
    nlohmann::json keysDocument(std::string_view provider) const;
    /// Both providers as the sign-in service trusts them, read from the published keys.
    TrustedProviders trusted() const;
    /// A token of the provider for the person, signed now.
    std::string issue(std::string_view provider, std::string_view name, std::string_view email,
                      std::string_view picture, std::chrono::system_clock::time_point now) const;

    /// Answers GET /dev-idp/<provider>/keys and POST /dev-idp/<provider>/token
    /// {"name", "email", "picture"?}; nullopt for any other path.
    std::optional<http::Response> handle(const http::Request& request, engine::Log& log,
                                         std::chrono::system_clock::time_point now) const;

private:
    explicit DevIdentityProvider(std::map<std::string, TokenKey, std::less<>> keys) : keys_(std::move(keys)) {}
    std::map<std::string, TokenKey, std::less<>> keys_;
};

}  // namespace server::auth
