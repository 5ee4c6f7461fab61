#include "platform/auth/LocalAuthService.h"

#include <array>

#include <fmt/format.h>
#include <openssl/sha.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "engine/Log.h"
#include "platform/JsonText.h"
#include "platform/Settings.h"
#include "platform/auth/DeviceCredentialCheck.h"

// Index
//   construction and the users file
//   sign-in: checking a credential, remembering the user
//   current user, sign-out

namespace platform {

namespace {

using nlohmann::json;

// The reverse of providerName; an unknown name gives nullopt so that load can drop the entry
// instead of filing it under a wrong provider.
std::optional<AuthProvider> providerFromName(std::string_view name) {
    if (name == providerName(AuthProvider::Google)) return AuthProvider::Google;
    if (name == providerName(AuthProvider::Facebook)) return AuthProvider::Facebook;
    return std::nullopt;
}

}  // namespace

// --- construction and the users file ---

LocalAuthService::LocalAuthService(const Settings& settings, std::filesystem::path dataFolder, engine::Log& log,
                                   Clock clock)
    : key_(settings.signInTokenKey),
      googleClientId_(settings.googleWebClientId),
      facebookAppId_(settings.facebookAppId),
      file_(std::move(dataFolder) / "auth-users.json"),
      log_(log),
      clock_(std::move(clock)) {
    if (key_.empty()) log_.warning("auth: no sign-in key, every sign-in will be refused");
    // Runs without the mutex: no job has been posted yet and no other thread knows the object.
    load();
}

// The flag is set before the members are destroyed, and thread_ goes first as the last one
// declared, so a sign-in job that starts from here on answers as cancelled.
LocalAuthService::~LocalAuthService() { stopping_ = true; }

void LocalAuthService::load() {
    // A few hundred bytes a player who signed in on this machine.
    constexpr std::uint64_t kMaxUsersBytes = 4 << 20;
    auto bytes = engine::readKeptFile(file_, kMaxUsersBytes, log_, "auth");
    if (!bytes) return;  // a first run: nobody has signed in on this machine
    const json document = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!document.is_object() || !document.contains("users") || !document["users"].is_array()) {
        // Nothing is lost with it: user ids come from the accounts, and the player signs in again.
        log_.warning("auth: {} is damaged; starting with no signed-in user", file_.string());
        return;
    }
    for (const json& entry : document["users"]) {
        if (!entry.is_object()) continue;
        auto provider = providerFromName(jsonText(entry, "provider"));
        AuthUser user{jsonText(entry, "userId"), jsonText(entry, "displayName"), jsonText(entry, "email"),
                      jsonText(entry, "photoUrl"), provider.value_or(AuthProvider::Google)};
        if (!provider || user.userId.empty()) continue;
        users_[user.userId] = std::move(user);
    }
    if (std::string current = jsonText(document, "currentUser"); users_.count(current)) current_ = current;
}

// Puts the write on the service thread, where sign-ins save too, so the caller does not wait for
// the disk.
void LocalAuthService::saveLater() {
    thread_.post([this] { save(); });
}

void LocalAuthService::save() {
    json users = json::array();
    json current = nullptr;
    {
        // The lock covers only the copy into JSON; the slow file write happens after it, so
        // currentUser is not held up.
        std::lock_guard lock(mutex_);
        for (const auto& [id, user] : users_) {
            users.push_back({{"userId", user.userId},
                             {"provider", providerName(user.provider)},
                             {"displayName", user.displayName},
                             {"email", user.email},
                             {"photoUrl", user.photoUrl}});
        }
        if (current_) current = *current_;
    }
    const json document = {{"users", users}, {"currentUser", current}};
    std::string error;
    if (!engine::writeFileAtomically(file_, document.dump(2, ' ', false, json::error_handler_t::replace), &error,
                                     engine::FileAccess::OwnerOnly)) {
        log_.warning("auth: could not keep the signed-in user: {}", error);
    }
}

// --- sign-in ---

std::string LocalAuthService::userIdFor(AuthProvider provider, std::string_view accountId) {
    // The provider is part of the hashed text, so account 42 at Google and account 42 at Facebook
    // get different ids.
    const std::string input = fmt::format("{}:{}", providerName(provider), accountId);
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest.data());
    // 28 characters, letters and digits only: a valid key in the player-data tree.
    std::string id;
    // Two hex digits for each of the first 14 digest bytes make the 28 characters. Changing the
    // count or the hashed text would give every existing account a new id.
    for (std::size_t i = 0; i < 14; ++i) id += fmt::format("{:02x}", digest[i]);
    return id;
}

AuthResult LocalAuthService::check(const AuthCredential& credential) const {
    const SignInTokenCheck checked = checkDeviceCredential(credential, key_, googleClientId_, facebookAppId_, clock_());
    if (!checked.claims) {
        log_.warning("auth: refused a {} credential: {}", providerName(credential.provider),
                     engine::quote(checked.error));
        return {AuthResult::Status::Failed, "the credential was refused: " + checked.error, {}};
    }
    const SignInClaims& claims = *checked.claims;
    // playerId is left out and stays "", which means the device sign-in's account id names the
    // player.
    AuthUser user{userIdFor(credential.provider, claims.subject), claims.name, claims.email, claims.picture,
                  credential.provider};
    return {AuthResult::Status::Succeeded, {}, std::move(user)};
}

// Stores the user and makes them current under one lock, so no reader sees an id without its
// entry. A repeated sign-in overwrites the old name, e-mail and picture.
void LocalAuthService::remember(const AuthUser& user) {
    std::lock_guard lock(mutex_);
    users_[user.userId] = user;
    current_ = user.userId;
}

void LocalAuthService::signInWithCredential(AuthCredential credential, Done done) {
    thread_.post([this, credential = std::move(credential), done = std::move(done)] {
        if (stopping_) {
            done({AuthResult::Status::Cancelled, "the service is shutting down", {}});
            return;
        }
        AuthResult result = check(credential);
        // A refusal skips this block, so whoever was signed in before stays current. On success
        // the user is remembered before the callback runs, and a failed save is only logged: the
        // sign-in still counts for this run.
        if (result.succeeded()) {
            remember(result.user);
            save();
            log_.info("auth: signed in {} user {}", providerName(result.user.provider), result.user.userId);
        }
        done(std::move(result));
    });
}

// --- current user, sign-out ---

std::optional<AuthUser> LocalAuthService::currentUser() const {
    std::lock_guard lock(mutex_);
    if (!current_) return std::nullopt;
    // Returns a copy made under the lock; at() finds the entry because users are never removed
    // from the map.
    return users_.at(*current_);
}

void LocalAuthService::signOut() {
    {
        std::lock_guard lock(mutex_);
        if (!current_) return;
        log_.info("auth: signed out user {}", *current_);
        // Only the current id is cleared. The user's entry stays in the map and in the file, where
        // currentUser becomes null.
        current_.reset();
    }
    // Called after the lock is released, since the save takes the same non-recursive mutex.
    saveLater();
}

}  // namespace platform
