#include "platform/auth/NetworkedAuthService.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/JsonText.h"
#include "platform/Settings.h"
#include "platform/auth/DeviceCredentialCheck.h"

// Index
//   construction
//   sign-in: the device credential, the provider token, the exchange at the server
//   the ID token: refresh before expiry and on the tree's request
//   current user, sign-out

namespace platform {

namespace {

using nlohmann::json;

const std::vector<std::string> kJsonBody{"Content-Type: application/json"};

// The server's reason for a refusal ({"error": "..."}); its answers never carry a token.
std::string refusalOf(const TreeHttpAnswer& answer) {
    if (!answer.reached()) return "the server cannot be reached (" + answer.transportError + ")";
    const json body = json::parse(answer.body, nullptr, false);
    std::string reason = jsonText(body, "error");
    return "the server answered " + std::to_string(answer.status) + (reason.empty() ? "" : ": " + reason);
}

// No connection, or a server that cannot answer now: asking again later may succeed.
bool serverAway(const TreeHttpAnswer& answer) { return !answer.reached() || answer.status >= 500; }

bool sameEmail(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The tokens of a sign-in or refresh answer; nullopt when one is missing.
std::optional<AuthSession> sessionFrom(const std::string& body, std::int64_t now) {
    const json document = json::parse(body, nullptr, false);
    if (!document.is_object()) return std::nullopt;
    AuthSession session;
    session.user.userId = jsonText(document, "uid");
    session.user.playerId = session.user.userId;
    session.user.displayName = jsonText(document, "displayName");
    session.user.email = jsonText(document, "email");
    session.user.photoUrl = jsonText(document, "photoUrl");
    session.idToken = jsonText(document, "idToken");
    session.refreshToken = jsonText(document, "refreshToken");
    auto expiresIn = document.find("expiresIn");
    if (session.user.userId.empty() || session.idToken.empty() || session.refreshToken.empty() ||
        expiresIn == document.end() || !expiresIn->is_number_integer()) {
        return std::nullopt;
    }
    session.idTokenExpiresAt = now + expiresIn->get<std::int64_t>();
    return session;
}

}  // namespace

// --- construction ---

NetworkedAuthService::NetworkedAuthService(const Settings& settings, std::string signInBase,
                                           std::string identityProviderBase, const std::filesystem::path& dataFolder,
                                           engine::Log& log, Clock clock)
    : key_(settings.signInTokenKey),
      googleClientId_(settings.googleWebClientId),
      facebookAppId_(settings.facebookAppId),
      signIn_(std::move(signInBase), {}),
      identityProvider_(std::move(identityProviderBase), {}),
      file_(dataFolder),
      log_(log),
      clock_(std::move(clock)),
      session_(file_.load(log)) {}

NetworkedAuthService::~NetworkedAuthService() { stopping_ = true; }

std::int64_t NetworkedAuthService::now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
}

void NetworkedAuthService::keep(const AuthSession& session) {
    {
        std::lock_guard lock(mutex_);
        session_ = session;
        renewDue_ = false;
    }
    std::string error;
    // Not kept, the sign-in still holds for this run; the next start signs in again.
    if (!file_.save(session, &error)) log_.warning("auth: could not keep the sign-in: {}", engine::quote(error));
}

// --- sign-in ---

AuthResult NetworkedAuthService::exchange(const AuthCredential& credential) {
    const std::string provider(providerName(credential.provider));
    const SignInTokenCheck checked = checkDeviceCredential(credential, key_, googleClientId_, facebookAppId_, clock_());
    if (!checked.claims) {
        log_.warning("auth: refused a {} credential: {}", provider, engine::quote(checked.error));
        return {AuthResult::Status::Failed, "the credential was refused: " + checked.error, {}};
    }
    const SignInClaims& claims = *checked.claims;
    json account = {{"name", claims.name.empty() ? claims.email : claims.name}, {"email", claims.email}};
    if (!claims.picture.empty()) account["picture"] = claims.picture;
    const std::string accountBody = account.dump(-1, ' ', false, json::error_handler_t::replace);
    const TreeHttpAnswer issued = identityProvider_.request("POST", "/" + provider + "/token", &accountBody, kJsonBody);
    const json issuedBody = issued.ok() ? json::parse(issued.body, nullptr, false) : json();
    const std::string providerToken = jsonText(issuedBody, "token");
    if (providerToken.empty()) {
        const std::string why = issued.ok() ? "the identity provider gave no token" : refusalOf(issued);
        if (serverAway(issued)) {
            if (auto kept = keptSignIn(credential.provider, claims, why)) return *kept;
        }
        log_.warning("auth: no {} token for the sign-in: {}", provider, engine::quote(why));
        return {AuthResult::Status::Failed, why, {}};
    }

    const std::string exchangeBody = json{{"provider", provider}, {"token", providerToken}}.dump();
    const TreeHttpAnswer answer = signIn_.request("POST", "/signIn", &exchangeBody, kJsonBody);
    std::optional<AuthSession> session = answer.ok() ? sessionFrom(answer.body, now()) : std::nullopt;
    if (!session) {
        const std::string why = answer.ok() ? "the server's answer lacks its tokens" : refusalOf(answer);
        if (serverAway(answer)) {
            if (auto kept = keptSignIn(credential.provider, claims, why)) return *kept;
        }
        log_.warning("auth: the {} sign-in at the server failed: {}", provider, engine::quote(why));
        return {AuthResult::Status::Failed, why, {}};
    }
    session->user.provider = credential.provider;
    keep(*session);
    log_.info("auth: signed in {} user {} at the server", provider, session->user.userId);
    return {AuthResult::Status::Succeeded, {}, session->user};
}

std::optional<AuthResult> NetworkedAuthService::keptSignIn(AuthProvider provider, const SignInClaims& claims,
                                                           const std::string& why) {
    std::lock_guard lock(mutex_);
    // The server keys a player by the provider and the account's e-mail, whatever its case.
    if (!session_ || session_->user.provider != provider || !sameEmail(session_->user.email, claims.email))
        return std::nullopt;
    // The kept tokens go on serving the tree's writes, which wait in its outbox meanwhile; the
    // sign-in the player asked for is made good by a renewal at the first chance.
    renewDue_ = true;
    log_.info("auth: {}; user {} stays signed in with the kept session, renewed once the server is back",
              engine::quote(why), session_->user.userId);
    return AuthResult{AuthResult::Status::Succeeded, {}, session_->user};
}

void NetworkedAuthService::signInWithCredential(AuthCredential credential, Done done) {
    thread_.post([this, credential = std::move(credential), done = std::move(done)] {
        if (stopping_) {
            done({AuthResult::Status::Cancelled, "the service is shutting down", {}});
            return;
        }
        done(exchange(credential));
    });
}

// --- the ID token ---

std::string NetworkedAuthService::idToken() {
    {
        std::lock_guard lock(mutex_);
        if (!session_) return {};
        if (!renewDue_ && session_->idTokenExpiresAt - now() > refreshMarginSeconds) return session_->idToken;
    }
    {
        std::lock_guard refreshing(refreshMutex_);
        bool stillDue = false;
        {
            std::lock_guard lock(mutex_);
            stillDue = session_ && (renewDue_ || session_->idTokenExpiresAt - now() <= refreshMarginSeconds);
        }
        // Another thread may have refreshed while this one waited.
        if (stillDue && now() >= nextRefreshTry_) refreshHoldingRefreshLock();
    }
    std::lock_guard lock(mutex_);
    return session_ ? session_->idToken : std::string();
}

void NetworkedAuthService::refresh() {
    std::lock_guard refreshing(refreshMutex_);
    refreshHoldingRefreshLock();
}

void NetworkedAuthService::refreshHoldingRefreshLock() {
    std::optional<AuthSession> current;
    {
        std::lock_guard lock(mutex_);
        current = session_;
    }
    if (!current) return;
    const std::string body = json{{"refreshToken", current->refreshToken}}.dump();
    const TreeHttpAnswer answer = signIn_.request("POST", "/refresh", &body, kJsonBody);
    if (serverAway(answer)) {
        // The old token stays; the server is asked again once it is back.
        nextRefreshTry_ = now() + refreshRetrySeconds;
        log_.warning("auth: could not renew the sign-in: {}", engine::quote(refusalOf(answer)));
        return;
    }
    std::optional<AuthSession> renewed = answer.ok() ? sessionFrom(answer.body, now()) : std::nullopt;
    if (!renewed) {
        // A refresh token the server no longer takes cannot be mended here: the player signs
        // in again, and their writes wait in the tree's outbox meanwhile.
        log_.warning("auth: the server would not renew the sign-in of user {}: {}; sign in again", current->user.userId,
                     engine::quote(refusalOf(answer)));
        {
            std::lock_guard lock(mutex_);
            session_.reset();
            renewDue_ = false;
        }
        file_.remove();
        return;
    }
    renewed->user.provider = current->user.provider;
    if (renewed->user.photoUrl.empty()) renewed->user.photoUrl = current->user.photoUrl;
    {
        std::lock_guard lock(mutex_);
        // A sign-out or another sign-in while the server answered wins over this renewal.
        if (!session_ || session_->refreshToken != current->refreshToken) return;
    }
    keep(*renewed);
    log_.info("auth: renewed the sign-in of user {}", renewed->user.userId);
}

NetworkedTreeAuth NetworkedAuthService::treeAuth() {
    return {[this] { return idToken(); }, [this] { refresh(); }};
}

// --- current user, sign-out ---

std::optional<AuthUser> NetworkedAuthService::currentUser() const {
    std::lock_guard lock(mutex_);
    if (!session_) return std::nullopt;
    return session_->user;
}

void NetworkedAuthService::signOut() {
    {
        std::lock_guard lock(mutex_);
        if (!session_) return;
        log_.info("auth: signed out user {}", session_->user.userId);
        session_.reset();
        renewDue_ = false;
    }
    thread_.post([this] { file_.remove(); });
}

}  // namespace platform
