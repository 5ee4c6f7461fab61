/*
 * Describes the sign-in tables as numbered migration steps and has the shared migrator apply them
 * under the name "auth". Failures come back as false with a reason instead of an exception.
 */
#include "server/auth/AuthSchema.h"

#include <vector>

#include "server/db/Migrations.h"

namespace server::auth {

namespace {

// The accounts table comes first because refresh tokens reference it, and deleting an account
// deletes its tokens through the cascade. UNIQUE (provider, subject) is also what the account
// store's ON CONFLICT clause needs: without that constraint PostgreSQL rejects the statement. A
// token's used_at stays null until something sets it.
const std::vector<db::Migration>& authMigrations() {
    static const std::vector<db::Migration> migrations = {
        {1,
         "accounts and refresh tokens",
         {R"sql(CREATE TABLE IF NOT EXISTS auth_accounts (
    uid text PRIMARY KEY,
    provider text NOT NULL,
    subject text NOT NULL,
    display_name text NOT NULL DEFAULT '',
    email text NOT NULL DEFAULT '',
    photo_url text NOT NULL DEFAULT '',
    created_at timestamptz NOT NULL DEFAULT now(),
    signed_in_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (provider, subject)
))sql",
          R"sql(CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
    token_hash bytea PRIMARY KEY,
    uid text NOT NULL REFERENCES auth_accounts (uid) ON DELETE CASCADE,
    family text NOT NULL,
    expires_at bigint NOT NULL,
    used_at bigint,
    revoked boolean NOT NULL DEFAULT false
))sql",
          // Made only when missing: CREATE INDEX IF NOT EXISTS locks the table first.
          "DO $$ BEGIN IF to_regclass('auth_refresh_tokens_uid') IS NULL THEN "
          "CREATE INDEX auth_refresh_tokens_uid ON auth_refresh_tokens (uid); END IF; END $$",
          "DO $$ BEGIN IF to_regclass('auth_refresh_tokens_family') IS NULL THEN "
          "CREATE INDEX auth_refresh_tokens_family ON auth_refresh_tokens (family); END IF; END $$"}},
    };
    return migrations;
}

}  // namespace

bool createSchema(PGconn* connection, std::string* error) {
    // A missing connection is reported before the migrator is called.
    if (!connection) {
        if (error) *error = "no database connection";
        return false;
    }
    try {
        db::migrate(connection, "auth", authMigrations());
        return true;
    } catch (const std::exception& failure) {
        // `error` defaults to null, so the reason is written only when the caller asked for it.
        if (error) *error = failure.what();
        return false;
    }
}

}  // namespace server::auth
