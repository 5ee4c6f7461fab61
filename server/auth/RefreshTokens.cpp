#include "server/auth/RefreshTokens.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

#include "platform/auth/Base64Url.h"
#include "server/auth/IdTokens.h"
#include "server/auth/SqlCall.h"

namespace server::auth {

namespace {

std::string randomText(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
    return platform::base64UrlEncode(raw);
}

RefreshUse failed(PGconn* connection, std::string error) {
    PQclear(PQexec(connection, "ROLLBACK"));
    RefreshUse use;
    use.verdict = RefreshVerdict::DatabaseFailed;
    use.error = std::move(error);
    return use;
}

RefreshUse refused(PGconn* connection, RefreshVerdict verdict) {
    SqlCall commit(connection, "COMMIT");
    if (!commit.ok()) return failed(connection, commit.error());
    RefreshUse use;
    use.verdict = verdict;
    return use;
}

}  // namespace

std::string RefreshTokens::hashOf(std::string_view token) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

std::optional<std::string> RefreshTokens::insert(PGconn* connection, std::string_view uid, std::string_view family,
                                                 std::chrono::system_clock::time_point now, std::string* error) const {
    std::string token = randomText(32);
    SqlCall call(connection,
                 "INSERT INTO auth_refresh_tokens (token_hash, uid, family, expires_at) "
                 "VALUES (decode($1, 'hex'), $2, $3, $4)",
                 {hashOf(token), uid, family, std::to_string(unixSeconds(now) + lifetime_.count())});
    if (!call.ok()) {
        if (error) *error = call.error();
        return std::nullopt;
    }
    return token;
}

std::optional<std::string> RefreshTokens::issue(PGconn* connection, std::string_view uid,
                                                std::chrono::system_clock::time_point now, std::string* error) const {
    return insert(connection, uid, randomText(12), now, error);
}

RefreshUse RefreshTokens::use(PGconn* connection, std::string_view token,
                              std::chrono::system_clock::time_point now) const {
    if (token.empty() || token.size() > maxLength) return RefreshUse{};
    const std::string hash = hashOf(token);
    const std::string seconds = std::to_string(unixSeconds(now));

    SqlCall begin(connection, "BEGIN");
    if (!begin.ok()) return failed(connection, begin.error());
    // The row lock of this update makes a second use of the same token wait, then find it spent.
    SqlCall spend(connection,
                  "UPDATE auth_refresh_tokens SET used_at = $2 "
                  "WHERE token_hash = decode($1, 'hex') AND used_at IS NULL AND NOT revoked AND expires_at > $2 "
                  "RETURNING uid, family",
                  {hash, seconds});
    if (!spend.ok()) return failed(connection, spend.error());

    // A token spent within the grace, by a client that never heard the answer: the same
    // family goes on with a fresh successor (the one handed out before stays good too). The
    // grace starts again from this showing: a client whose answers stay lost for longer than
    // one grace keeps asking with the token it has, and each time it is the same client.
    std::string uid, family;
    if (spend.rows() == 1) {
        uid = spend.text(0, 0);
        family = spend.text(0, 1);
    } else {
        SqlCall again(connection,
                      "UPDATE auth_refresh_tokens SET used_at = $3 WHERE token_hash = decode($1, 'hex') "
                      "AND used_at IS NOT NULL AND used_at > $2 AND NOT revoked AND expires_at > $3 "
                      "RETURNING uid, family",
                      {hash, std::to_string(unixSeconds(now) - reuseGrace_.count()), seconds});
        if (!again.ok()) return failed(connection, again.error());
        if (again.rows() == 1) {
            uid = again.text(0, 0);
            family = again.text(0, 1);
        }
    }

    if (uid.empty()) {
        SqlCall look(connection,
                     "SELECT used_at IS NOT NULL, revoked, family FROM auth_refresh_tokens "
                     "WHERE token_hash = decode($1, 'hex')",
                     {hash});
        if (!look.ok()) return failed(connection, look.error());
        if (look.rows() == 0) return refused(connection, RefreshVerdict::Unknown);
        if (look.text(0, 1) == "t") return refused(connection, RefreshVerdict::Revoked);
        if (look.text(0, 0) == "t") {
            SqlCall revoke(connection, "UPDATE auth_refresh_tokens SET revoked = true WHERE family = $1",
                           {look.text(0, 2)});
            if (!revoke.ok()) return failed(connection, revoke.error());
            return refused(connection, RefreshVerdict::Used);
        }
        return refused(connection, RefreshVerdict::Expired);
    }

    RefreshUse use;
    std::string error;
    auto account = AccountStore::find(connection, uid, &error);
    if (!account) return failed(connection, error);
    auto next = insert(connection, account->uid, family, now, &error);
    if (!next) return failed(connection, error);
    SqlCall commit(connection, "COMMIT");
    if (!commit.ok()) return failed(connection, commit.error());
    use.verdict = RefreshVerdict::Rotated;
    use.account = std::move(*account);
    use.newToken = std::move(*next);
    return use;
}

bool RefreshTokens::revokeAll(PGconn* connection, std::string_view uid) {
    return SqlCall(connection, "UPDATE auth_refresh_tokens SET revoked = true WHERE uid = $1", {uid}).ok();
}

}  // namespace server::auth
