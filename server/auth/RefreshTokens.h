#pragma once
// Refresh tokens: long random secrets handed to a signed-in player, exchanged for a new ID
// token. Only their SHA-256 hashes are stored, so a copy of the database signs nobody in.
// Each use rotates the token: the used one is spent and a new one of the same family is
// handed out. A spent token shown again within a short grace after it was spent (or last shown
// again) is taken for a client whose answer was lost on the way (it never saw the successor):
// it gets a fresh successor of the same family, and nothing is revoked. Shown again after the
// grace, it means two holders of one secret, so its whole family is revoked and both must sign
// in again.

#include <libpq-fe.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "server/auth/AccountStore.h"

namespace server::auth {

enum class RefreshVerdict { Rotated, Unknown, Used, Revoked, Expired, DatabaseFailed };

struct RefreshUse {
    RefreshVerdict verdict = RefreshVerdict::Unknown;
    /// When rotated: the holder's account and the token that replaces the one used.
    Account account;
    std::string newToken;
    /// The database's reason when it failed.
    std::string error;
};

class RefreshTokens {
public:
    /// Tokens longer than this are refused unread.
    static constexpr std::size_t maxLength = 256;

    RefreshTokens(std::chrono::seconds lifetime, std::chrono::seconds reuseGrace)
        : lifetime_(lifetime), reuseGrace_(reuseGrace) {}

    /// A new token of a new family for the uid; nullopt with the reason in *error.
    std::optional<std::string> issue(PGconn* connection, std::string_view uid,
                                     std::chrono::system_clock::time_point now, std::string* error) const;
    /// Spends the token and hands out its successor, in one transaction.
    RefreshUse use(PGconn* connection, std::string_view token, std::chrono::system_clock::time_point now) const;
    /// Revokes every token of the uid (a sign-out everywhere); false when the database failed.
    static bool revokeAll(PGconn* connection, std::string_view uid);

    /// The hex SHA-256 of the token, as stored.
    static std::string hashOf(std::string_view token);
    std::chrono::seconds lifetime() const { return lifetime_; }

private:
    std::optional<std::string> insert(PGconn* connection, std::string_view uid, std::string_view family,
                                      std::chrono::system_clock::time_point now, std::string* error) const;
    std::chrono::seconds lifetime_;
    std::chrono::seconds reuseGrace_;
};

}  // namespace server::auth
