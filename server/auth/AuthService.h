#pragma once
// The sign-in service: exchanges a provider's token for the server's ID token and a refresh
// token, and a refresh token for new ones. The HTTP server hands it each request and lends
// it a database connection for the call.
//
// The keys folder holds
//   server-signing-key.pem   the server's Ed25519 key (made on first start, mode 0600)
//   providers.json           the trusted providers (TrustedProviders.h); none when missing
//   dev-idp-*.pem            the development identity provider's keys, when it is on
//
// Tokens are secrets: no log line, error or answer repeats one.

#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "server/auth/DevIdentityProvider.h"
#include "server/auth/IdTokens.h"
#include "server/auth/RefreshTokens.h"
#include "server/auth/TrustedProviders.h"
#include "server/http/HttpTypes.h"

namespace server::auth {

struct AuthOptions {
    std::filesystem::path keysFolder;
    /// Serve /dev-idp/... and trust its tokens (development and tests only).
    bool devIdentityProvider = false;
    std::chrono::seconds idTokenLifetime{3600};
    std::chrono::seconds refreshTokenLifetime{std::chrono::hours(24 * 60)};
    /// See RefreshTokens: a reuse this soon after a rotation is a lost answer, not a theft.
    std::chrono::seconds refreshReuseGrace{60};
    /// Takes one sign-in of a provider's account (its key: "provider/subject"): nullopt when it
    /// may go ahead, else the seconds until it may. None: sign-ins of an account are not limited.
    std::function<std::optional<double>(const std::string& account)> takeAccountSignIn;
    /// The clock the service reads; tests turn it.
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
};

class AuthService {
public:
    static constexpr std::string_view signingKeyFile = "server-signing-key.pem";
    static constexpr std::string_view providersFile = "providers.json";
    static constexpr std::size_t maxBody = 64 * 1024;

    /// The service with its keys; nullptr with the reason in *error when the keys folder
    /// cannot be kept or providers.json is wrong (naming what is wrong).
    static std::unique_ptr<AuthService> open(AuthOptions options, engine::Log& log, std::string* error);

    /// Answers POST /auth/v1/signIn and /auth/v1/refresh, and the development provider's
    /// routes when it is on; nullopt for every other path. `connection` may be null when the
    /// database is away: the routes that need it answer 503. Any thread.
    std::optional<http::Response> handle(const http::Request& request, PGconn* connection);

    /// Checks an ID token, for every route that needs the player. Any thread.
    IdTokenCheck verify(std::string_view idToken) const { return idTokens_.verify(idToken, options_.clock()); }
    const IdTokens& idTokens() const { return idTokens_; }
    const TrustedProviders& trustedProviders() const { return providers_; }

private:
    AuthService(AuthOptions options, engine::Log& log, TokenKey signingKey, TrustedProviders providers,
                std::optional<DevIdentityProvider> devProvider);
    http::Response signIn(const http::Request& request, PGconn* connection);
    http::Response refresh(const http::Request& request, PGconn* connection);
    http::Response tokensAnswer(const http::Request& request, const Account& account, const std::string& refreshToken);

    AuthOptions options_;
    engine::Log& log_;
    IdTokens idTokens_;
    RefreshTokens refreshTokens_;
    TrustedProviders providers_;
    std::optional<DevIdentityProvider> devProvider_;
};

}  // namespace server::auth
