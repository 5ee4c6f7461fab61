/*
 * Keeps accounts in one PostgreSQL table, reading and writing them over a connection the caller
 * lends. Signing in is a single insert-or-update statement, so the database settles two first
 * sign-ins of one identity arriving together. Exceptions from the database or the random generator
 * become an empty result with the reason in *error.
 */
#include "server/auth/AccountStore.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "server/db/PgResult.h"

namespace server::auth {

namespace {

// newUid relies on these being exactly 62 characters; change both together.
constexpr char kUidAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kUidLength = 28;

// Reads columns by position, so both queries below must list them in the order of Account's
// members. The caller must have checked that row 0 exists.
Account accountOf(const db::PgResult& row) {
    return Account{db::field(row, 0, 0), db::field(row, 0, 1), db::field(row, 0, 2),
                   db::field(row, 0, 3), db::field(row, 0, 4), db::field(row, 0, 5)};
}

}  // namespace

std::string AccountStore::newUid() {
    std::string uid;
    while (uid.size() < kUidLength) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the system's random generator failed");
        // 248 = 4 × 62: bytes above it are dropped so that every letter is equally likely.
        for (unsigned char byte : bytes) {
            // 247 % 62 is 61 and gives '9', while 248 to 255 are skipped; kept, they would give A
            // to H a fifth chance each. When too few of the 32 bytes remain, the outer loop draws
            // again.
            if (byte < 248 && uid.size() < kUidLength) uid += kUidAlphabet[byte % 62];
        }
    }
    return uid;
}

std::optional<Account> AccountStore::signIn(PGconn* connection, const ProviderIdentity& identity, std::string* error) {
    // The uid offered is used only when the (provider, subject) is new; otherwise the row
    // that is there keeps its own.
    try {
        // The conflict clause covers (provider, subject) only, so a clash of the new uid itself
        // would fail as a database error. RETURNING yields the stored row in both cases, with the
        // older uid for a returning player.
        auto row = db::execute(
            connection,
            "INSERT INTO auth_accounts (uid, provider, subject, display_name, email, photo_url) "
            "VALUES ($1, $2, $3, $4, $5, $6) "
            "ON CONFLICT (provider, subject) DO UPDATE SET display_name = EXCLUDED.display_name, "
            "email = EXCLUDED.email, photo_url = EXCLUDED.photo_url, signed_in_at = now() "
            "RETURNING uid, provider, subject, display_name, email, photo_url",
            {newUid(), identity.provider, identity.subject, identity.name, identity.email, identity.picture});
        if (PQntuples(row.get()) == 1) return accountOf(row);
        if (error) *error = "the account was not written";
    } catch (const std::exception& failure) {
        if (error) *error = failure.what();
    }
    return std::nullopt;
}

std::optional<Account> AccountStore::find(PGconn* connection, std::string_view uid, std::string* error) {
    try {
        auto row = db::execute(
            connection,
            "SELECT uid, provider, subject, display_name, email, photo_url FROM auth_accounts WHERE uid = $1",
            {std::string(uid)});
        // uid is the primary key, so there is one row or none.
        if (PQntuples(row.get()) == 1) return accountOf(row);
        if (error) *error = "no such account";
    } catch (const std::exception& failure) {
        if (error) *error = failure.what();
    }
    return std::nullopt;
}

}  // namespace server::auth
