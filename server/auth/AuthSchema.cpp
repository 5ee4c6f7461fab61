#include "server/auth/AuthSchema.h"

#include "server/auth/SqlCall.h"

namespace server::auth {

namespace {

// Concurrent CREATE ... IF NOT EXISTS can still collide in the catalogue, so the servers
// take turns on a transaction lock of this number (the digits spell "auth").
constexpr const char* kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(61757468);
CREATE TABLE IF NOT EXISTS auth_accounts (
    uid text PRIMARY KEY,
    provider text NOT NULL,
    subject text NOT NULL,
    display_name text NOT NULL DEFAULT '',
    email text NOT NULL DEFAULT '',
    photo_url text NOT NULL DEFAULT '',
    created_at timestamptz NOT NULL DEFAULT now(),
    signed_in_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (provider, subject)
);
CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
    token_hash bytea PRIMARY KEY,
    uid text NOT NULL REFERENCES auth_accounts (uid) ON DELETE CASCADE,
    family text NOT NULL,
    expires_at bigint NOT NULL,
    used_at bigint,
    revoked boolean NOT NULL DEFAULT false
);
CREATE INDEX IF NOT EXISTS auth_refresh_tokens_uid ON auth_refresh_tokens (uid);
CREATE INDEX IF NOT EXISTS auth_refresh_tokens_family ON auth_refresh_tokens (family);
COMMIT;
)sql";

}  // namespace

bool createSchema(PGconn* connection, std::string* error) {
    if (!connection) {
        if (error) *error = "no database connection";
        return false;
    }
    // Several statements in one text: PQexec, since it carries no parameters.
    PGresult* result = PQexec(connection, kSchema);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok && error) *error = PQerrorMessage(connection);
    PQclear(result);
    if (!ok) PQclear(PQexec(connection, "ROLLBACK"));
    return ok;
}

}  // namespace server::auth
