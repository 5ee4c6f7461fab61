/*
 * Opens the sign-in service from its keys folder, then answers requests that trade a provider's
 * token, or an earlier refresh token, for a new pair of tokens. Opening must succeed in full
 * before a service exists. A request passes through routing and size checks, then one of two
 * exchanges, and both exchanges end in the same answer builder. Time is read from the clock in the
 * options, so tests can control expiry and token checks alike.
 */
#include "server/auth/AuthService.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/AtomicFile.h"
#include "server/auth/KeyFile.h"
#include "server/http/Responses.h"

// Index
//   opening: keys and trusted providers
//   routing
//   sign-in and refresh

namespace server::auth {

namespace {

using nlohmann::json;
namespace bhttp = boost::beast::http;

constexpr std::string_view kSignInPath = "/auth/v1/signIn";
constexpr std::string_view kRefreshPath = "/auth/v1/refresh";

// A missing field and one of another type both give an empty string, so callers test only for
// emptiness: {"token": 5} counts as no token.
std::string textField(const json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The caller deals with Rotated and DatabaseFailed before asking for a reason, so the default is
// left for a token that was not found.
const char* refreshRefusal(RefreshVerdict verdict) {
    switch (verdict) {
        case RefreshVerdict::Used:
            return "the refresh token was already used; sign in again";
        case RefreshVerdict::Revoked:
            return "the refresh token was revoked; sign in again";
        case RefreshVerdict::Expired:
            return "the refresh token has expired; sign in again";
        default:
            return "the refresh token is not known";
    }
}

}  // namespace

// --- opening: keys and trusted providers ---

std::unique_ptr<AuthService> AuthService::open(AuthOptions options, engine::Log& log, std::string* error) {
    // The signing key comes first: without it no ID token can be issued, so opening stops here.
    auto signingKey = KeyFile::loadOrCreate(options.keysFolder / signingKeyFile, KeyAlgorithm::EdDSA, log, error);
    if (!signingKey) return nullptr;

    TrustedProviders providers;
    const std::filesystem::path providersPath = options.keysFolder / providersFile;
    std::string readError;
    // A list of a few identity providers and their keys.
    constexpr std::uint64_t kMaxProvidersBytes = 1 << 20;
    // A failed read has two meanings. If the file does not exist, the provider list stays empty
    // and opening goes on; if it exists but could not be read, opening fails, so that a damaged
    // setup is not mistaken for an empty one.
    if (const auto bytes = engine::readFile(providersPath, kMaxProvidersBytes, &readError)) {
        const json configuration =
            json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), nullptr, false);
        // This default is the message when the text is not JSON, since the provider parser is then
        // not called.
        std::string parseError = "not JSON";
        auto parsed = configuration.is_discarded() ? std::nullopt : TrustedProviders::parse(configuration, &parseError);
        if (!parsed) {
            if (error) *error = engine::quote(providersPath.string()) + ": " + parseError;
            return nullptr;
        }
        providers = std::move(*parsed);
    } else if (std::filesystem::exists(providersPath)) {
        if (error) *error = engine::quote(providersPath.string()) + ": " + readError;
        return nullptr;
    }

    std::optional<DevIdentityProvider> devProvider;
    if (options.devIdentityProvider) {
        // Opened only when the option is set, and a failure stops the whole service. The object is
        // kept as well as merged, because it also answers its own routes.
        devProvider = DevIdentityProvider::open(options.keysFolder, log, error);
        if (!devProvider) return nullptr;
        // The development provider is trusted as the providers' file would list it.
        providers.merge(devProvider->trusted());
    }
    // An empty list is only logged: the service still opens, and refreshes do not consult the
    // providers.
    const auto names = providers.names();
    log.info("sign-in: trusting {} provider(s){}", names.size(), names.empty() ? " (no one can sign in)" : "");
    return std::unique_ptr<AuthService>(
        new AuthService(std::move(options), log, std::move(*signingKey), std::move(providers), std::move(devProvider)));
}

// The parameter `options` is moved from at once, so later initialisers read options_ instead. That
// works because options_ is declared before the members that need its lifetimes; keep that order
// in the class.
AuthService::AuthService(AuthOptions options, engine::Log& log, TokenKey signingKey, TrustedProviders providers,
                         std::optional<DevIdentityProvider> devProvider)
    : options_(std::move(options)),
      log_(log),
      idTokens_(std::move(signingKey), options_.idTokenLifetime),
      refreshTokens_(options_.refreshTokenLifetime, options_.refreshReuseGrace),
      providers_(std::move(providers)),
      devProvider_(std::move(devProvider)) {}

// --- routing ---

std::optional<http::Response> AuthService::handle(const http::Request& request, PGconn* connection) {
    std::string_view target = request.target();
    // Drops the query, so "/auth/v1/signIn?x=1" matches as "/auth/v1/signIn"; without a '?' the
    // whole target stays.
    target = target.substr(0, target.find('?'));
    if (devProvider_) {
        // The development provider sees the request first, and an empty answer from it lets the
        // normal routes continue.
        if (auto answer = devProvider_->handle(request, log_, options_.clock())) return answer;
    }
    if (target != kSignInPath && target != kRefreshPath) {
        // Unknown paths under this prefix belong to the service and get a 404. Anything else
        // returns nullopt, which leaves the request to the caller.
        if (target.starts_with("/auth/v1/"))
            return http::errorResponse(request, http::Status::not_found, "no such sign-in route");
        return std::nullopt;
    }
    if (request.method() != bhttp::verb::post) {
        return http::errorResponse(request, http::Status::method_not_allowed, "sign-in routes take POST");
    }
    // A body of exactly 65536 bytes still passes. The check stands before the JSON parsing in both
    // routes.
    if (request.body().size() > maxBody) {
        return http::errorResponse(request, http::Status::payload_too_large, "the request body is too large");
    }
    return target == kSignInPath ? signIn(request, connection) : refresh(request, connection);
}

// --- sign-in and refresh ---

http::Response AuthService::signIn(const http::Request& request, PGconn* connection) {
    // Checks run from cheap to costly: body shape, provider name, token, account limit, and the
    // database last. Text that is not JSON parses to a discarded value, which is no object either,
    // so one test covers both.
    const json body = json::parse(request.body(), nullptr, false);
    if (!body.is_object()) {
        log_.warning("sign-in refused: the body is not a JSON object");
        return http::errorResponse(request, http::Status::bad_request, "the body must be a JSON object");
    }
    const std::string provider = textField(body, "provider");
    // This static check knows nothing of the providers this server was configured with. After it,
    // `provider` is one of the known names, so later messages insert it without quoting.
    if (!TrustedProviders::isKnownProvider(provider)) {
        log_.warning("sign-in refused: unknown provider {}", engine::quote(provider, 40));
        return http::errorResponse(request, http::Status::bad_request,
                                   "\"provider\" must be \"google\" or \"facebook\"");
    }
    const std::string token = textField(body, "token");
    if (token.empty()) {
        log_.warning("sign-in refused: {} without a token", provider);
        return http::errorResponse(request, http::Status::bad_request, "\"token\" must be the provider's token");
    }
    const ProviderTokenCheck check = providers_.verify(provider, token, options_.clock());
    if (!check.identity) {
        log_.warning("sign-in refused: {} token: {}", provider, check.reason);
        return http::errorResponse(request, http::Status::unauthorized,
                                   "the " + provider + " token is refused: " + check.reason);
    }
    // Runs after the token check, so a token that fails verification cannot use up the account's
    // allowance. The key joins provider and subject, as in "google/123", which keeps equal
    // subjects of two providers apart.
    if (options_.takeAccountSignIn) {
        if (const auto wait = options_.takeAccountSignIn(provider + "/" + check.identity->subject)) {
            // Rounded up so that the client is not told to return too early: a wait of 0.2 seconds
            // becomes 1, where rounding down would give 0.
            const auto seconds = static_cast<long long>(std::ceil(*wait));
            log_.warning("sign-in refused: too many sign-ins of one {} account; it may try again in {} s", provider,
                         seconds);
            auto response =
                http::errorResponse(request, http::Status::too_many_requests,
                                    fmt::format("too many sign-ins of this account; try again in {} s", seconds));
            response.set(boost::beast::http::field::retry_after, std::to_string(seconds));
            return response;
        }
    }

    std::string error;
    // The account row must exist before the refresh token is issued, because the token table's uid
    // references it.
    const auto account = AccountStore::signIn(connection, *check.identity, &error);
    if (!account) {
        // The database's own message goes to the log only; the client gets a general 503.
        log_.error("sign-in failed: the account store: {}", engine::quote(error));
        return http::errorResponse(request, http::Status::service_unavailable, "the account store is not reachable");
    }
    const auto refreshToken = refreshTokens_.issue(connection, account->uid, options_.clock(), &error);
    if (!refreshToken) {
        log_.error("sign-in failed: storing the refresh token: {}", engine::quote(error));
        return http::errorResponse(request, http::Status::service_unavailable, "the account store is not reachable");
    }
    log_.info("signed in: {} account {}", provider, account->uid);
    return tokensAnswer(request, *account, *refreshToken);
}

http::Response AuthService::refresh(const http::Request& request, PGconn* connection) {
    const json body = json::parse(request.body(), nullptr, false);
    // A body that is not an object is treated as one without a token, so both get the same 400.
    const std::string token = body.is_object() ? textField(body, "refreshToken") : std::string();
    if (token.empty()) {
        log_.warning("refresh refused: no refresh token in the body");
        return http::errorResponse(request, http::Status::bad_request, "the body must be {\"refreshToken\": \"...\"}");
    }
    // This one call judges the token and, when it is accepted, also supplies its successor and the
    // account, so no separate account lookup follows.
    const RefreshUse use = refreshTokens_.use(connection, token, options_.clock());
    // Kept apart from the refusals below: a 503 says nothing against the token, whereas a 401
    // tells the client that it is no longer accepted.
    if (use.verdict == RefreshVerdict::DatabaseFailed) {
        log_.error("refresh failed: the account store: {}", engine::quote(use.error));
        return http::errorResponse(request, http::Status::service_unavailable, "the account store is not reachable");
    }
    if (use.verdict != RefreshVerdict::Rotated) {
        const char* reason = refreshRefusal(use.verdict);
        // A reused token gets its own log line, which mentions the family; the client's answer
        // says only that the token was used.
        if (use.verdict == RefreshVerdict::Used) {
            log_.warning("refresh refused: a spent refresh token was shown again; its family is revoked");
        } else {
            log_.warning("refresh refused: {}", reason);
        }
        return http::errorResponse(request, http::Status::unauthorized, reason);
    }
    log_.info("refreshed: account {}", use.account.uid);
    return tokensAnswer(request, use.account, use.newToken);
}

// Both exchanges end here, so a client reads the same fields after signing in and after
// refreshing. The refresh token arrives already issued, while the ID token is made here from the
// account's uid, name and email.
http::Response AuthService::tokensAnswer(const http::Request& request, const Account& account,
                                         const std::string& refreshToken) {
    const std::string idToken = idTokens_.issue({account.uid, account.displayName, account.email}, options_.clock());
    return http::jsonResponse(request, http::Status::ok,
                              json{{"uid", account.uid},
                                   {"idToken", idToken},
                                   {"refreshToken", refreshToken},
                                   {"expiresIn", idTokens_.lifetime().count()},
                                   {"displayName", account.displayName},
                                   {"email", account.email},
                                   {"photoUrl", account.photoUrl}});
}

}  // namespace server::auth
