#include "platform/auth/AuthSessionFile.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/KeptFile.h"
#include "platform/JsonText.h"

namespace platform {

using nlohmann::json;

AuthSessionFile::AuthSessionFile(std::filesystem::path dataFolder)
    : path_(std::move(dataFolder) / "auth-session.json") {}

std::optional<AuthSession> AuthSessionFile::load(engine::Log& log) const {
    // One player's tokens: a few kilobytes.
    constexpr std::uint64_t kMaxSessionBytes = 1 << 20;
    auto bytes = engine::readKeptFile(path_, kMaxSessionBytes, log, "auth");
    if (!bytes) return std::nullopt;  // nobody signed in at the server from this folder yet
    const json document = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    AuthSession session;
    if (document.is_object()) {
        session.user.userId = jsonText(document, "uid");
        session.user.playerId = session.user.userId;
        session.user.displayName = jsonText(document, "displayName");
        session.user.email = jsonText(document, "email");
        session.user.photoUrl = jsonText(document, "photoUrl");
        session.user.provider =
            jsonText(document, "provider") == "facebook" ? AuthProvider::Facebook : AuthProvider::Google;
        session.idToken = jsonText(document, "idToken");
        session.refreshToken = jsonText(document, "refreshToken");
        auto expires = document.find("idTokenExpiresAt");
        if (expires != document.end() && expires->is_number_integer())
            session.idTokenExpiresAt = expires->get<std::int64_t>();
    }
    if (session.user.userId.empty() || session.refreshToken.empty()) {
        // Only a sign-in is lost with it: the player's progress is on the server.
        std::error_code ignored;
        std::filesystem::rename(path_, path_.string() + ".damaged", ignored);
        log.warning("auth: {} is damaged and was set aside; sign in again", path_.filename().string());
        return std::nullopt;
    }
    return session;
}

bool AuthSessionFile::save(const AuthSession& session, std::string* error) const {
    const json document = {{"uid", session.user.userId},
                           {"provider", providerName(session.user.provider)},
                           {"displayName", session.user.displayName},
                           {"email", session.user.email},
                           {"photoUrl", session.user.photoUrl},
                           {"idToken", session.idToken},
                           {"refreshToken", session.refreshToken},
                           {"idTokenExpiresAt", session.idTokenExpiresAt}};
    // The replace handler swaps invalid UTF-8 for a replacement character; the default handler
    // would throw on a badly encoded name.
    return engine::writeFileAtomically(path_, document.dump(2, ' ', false, json::error_handler_t::replace), error,
                                       engine::FileAccess::OwnerOnly);
}

void AuthSessionFile::remove() const {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace platform
