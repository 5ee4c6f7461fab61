/*
 * Issues, rotates and revokes refresh tokens in the table auth_refresh_tokens, where a row is
 * found by the token's hash. A sign-in starts a family through issue(), and each successful use()
 * marks the shown token as used and inserts a successor in that family. use() works in one
 * transaction that it opens itself, and its exits after BEGIN go through a commit or through
 * failed(), which rolls back. The caller therefore has to pass a connection with no transaction
 * open.
 */
#include "server/auth/RefreshTokens.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

#include "platform/auth/Base64Url.h"
#include "server/auth/IdTokens.h"
#include "server/db/PgResult.h"

namespace server::auth {

namespace {

// Encodes random bytes as text: 12 bytes become 16 characters. A throw from here leaves issue() as
// an exception, while use() catches it and answers DatabaseFailed.
std::string randomText(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
    return platform::base64UrlEncode(raw);
}

// The rollback also undoes the spending of the shown token, so the client can try again with the
// one it holds.
RefreshUse failed(PGconn* connection, std::string error) {
    try {
        db::execute(connection, "ROLLBACK");
    } catch (const std::exception&) {
        // The connection is gone or has no transaction open: nothing is left to undo.
    }
    RefreshUse use;
    use.verdict = RefreshVerdict::DatabaseFailed;
    use.error = std::move(error);
    return use;
}

// Commits although the token is refused, because the Used case has just revoked the family and a
// rollback would lose that.
RefreshUse refused(PGconn* connection, RefreshVerdict verdict) {
    db::execute(connection, "COMMIT");
    RefreshUse use;
    use.verdict = verdict;
    return use;
}

}  // namespace

// Two lower-case digits per byte, high half first: 0xA7 gives "a7", and a digest gives 64
// characters. The queries turn the text back into bytes with decode($1, 'hex').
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

// Runs in the caller's transaction if one is open. The expiry is a plain sum in seconds: now 1000
// and a lifetime of 3600 store 4600.
std::optional<std::string> RefreshTokens::insert(PGconn* connection, std::string_view uid, std::string_view family,
                                                 std::chrono::system_clock::time_point now, std::string* error) const {
    std::string token = randomText(32);
    try {
        db::execute(connection,
                    "INSERT INTO auth_refresh_tokens (token_hash, uid, family, expires_at) "
                    "VALUES (decode($1, 'hex'), $2, $3, $4)",
                    {hashOf(token), std::string(uid), std::string(family),
                     std::to_string(unixSeconds(now) + lifetime_.count())});
    } catch (const std::exception& failure) {
        if (error) *error = failure.what();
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
    // Answers the default verdict, Unknown, without asking the database.
    if (token.empty() || token.size() > maxLength) return RefreshUse{};
    const std::string hash = hashOf(token);
    const std::string seconds = std::to_string(unixSeconds(now));

    try {
        db::execute(connection, "BEGIN");
        // The row lock of this update makes a second use of the same token wait, then find it spent.
        auto spend = db::execute(connection,
                                 "UPDATE auth_refresh_tokens SET used_at = $2 "
                                 "WHERE token_hash = decode($1, 'hex') AND used_at IS NULL AND NOT revoked "
                                 "AND expires_at > $2 RETURNING uid, family",
                                 {hash, seconds});

        // A token spent within the grace, by a client that never heard the answer: the same
        // family goes on with a fresh successor (the one handed out before stays good too). The
        // grace starts again from this showing: a client whose answers stay lost for longer than
        // one grace keeps asking with the token it has, and each time it is the same client.
        std::string uid, family;
        if (PQntuples(spend.get()) == 1) {
            uid = db::field(spend, 0, 0);
            family = db::field(spend, 0, 1);
        } else {
            // With now 1000 and a grace of 30, a token last used at 971 still passes and one used
            // at 970 does not. A match moves used_at to 1000. Revoked and expired tokens get no
            // grace.
            auto again = db::execute(connection,
                                     "UPDATE auth_refresh_tokens SET used_at = $3 WHERE token_hash = decode($1, 'hex') "
                                     "AND used_at IS NOT NULL AND used_at > $2 AND NOT revoked AND expires_at > $3 "
                                     "RETURNING uid, family",
                                     {hash, std::to_string(unixSeconds(now) - reuseGrace_.count()), seconds});
            if (PQntuples(again.get()) == 1) {
                uid = db::field(again, 0, 0);
                family = db::field(again, 0, 1);
            }
        }

        // Neither update matched, so the row is read only to learn why. The order matters: a spent
        // token of a revoked family is reported as Revoked, and a spent token past its expiry
        // still counts as Used and revokes its family.
        if (uid.empty()) {
            auto look = db::execute(connection,
                                    "SELECT used_at IS NOT NULL, revoked, family FROM auth_refresh_tokens "
                                    "WHERE token_hash = decode($1, 'hex')",
                                    {hash});
            if (PQntuples(look.get()) == 0) return refused(connection, RefreshVerdict::Unknown);
            if (db::field(look, 0, 1) == "t") return refused(connection, RefreshVerdict::Revoked);
            if (db::field(look, 0, 0) == "t") {
                // Reaches the successors as well, including the newest unspent one, whoever holds
                // it.
                db::execute(connection, "UPDATE auth_refresh_tokens SET revoked = true WHERE family = $1",
                            {db::field(look, 0, 2)});
                return refused(connection, RefreshVerdict::Used);
            }
            // Neither revoked nor spent, so the expiry is what kept the first update from
            // matching.
            return refused(connection, RefreshVerdict::Expired);
        }

        RefreshUse use;
        std::string error;
        // Looked up inside the transaction: without an account the spending is rolled back and no
        // successor is made.
        auto account = AccountStore::find(connection, uid, &error);
        if (!account) return failed(connection, error);
        // The successor gets a full lifetime counted from now, so a family lasts as long as it is
        // used in time.
        auto next = insert(connection, account->uid, family, now, &error);
        if (!next) return failed(connection, error);
        // The new token goes into the answer only after the commit. If the commit throws, the
        // caller gets DatabaseFailed and never sees a token that was not stored.
        db::execute(connection, "COMMIT");
        use.verdict = RefreshVerdict::Rotated;
        use.account = std::move(*account);
        use.newToken = std::move(*next);
        return use;
    } catch (const std::exception& failure) {
        return failed(connection, failure.what());
    }
}

// A uid without tokens also answers true, since an update that matches no row is no error.
bool RefreshTokens::revokeAll(PGconn* connection, std::string_view uid) {
    try {
        db::execute(connection, "UPDATE auth_refresh_tokens SET revoked = true WHERE uid = $1", {std::string(uid)});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace server::auth
