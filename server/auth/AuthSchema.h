#pragma once
// The sign-in service's tables: accounts, one per (provider, provider's subject), and the
// refresh tokens handed to them, kept only as SHA-256 hashes.

#include <libpq-fe.h>

#include <string>

namespace server::auth {

/// Brings the tables to this server's version (server/db/Migrations.h); safe at every start,
/// several at once and beside live servers. False with the reason in *error when the database refuses.
bool createSchema(PGconn* connection, std::string* error = nullptr);

}  // namespace server::auth
