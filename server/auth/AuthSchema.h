#pragma once
// The sign-in service's tables: accounts, one per (provider, provider's subject), and the
// refresh tokens handed to them, kept only as SHA-256 hashes.

#include <libpq-fe.h>

#include <string>

namespace server::auth {

/// Creates the tables and indexes that are missing; safe to run by every server at every
/// start, also several at once. False with the reason in *error when the database refuses.
bool createSchema(PGconn* connection, std::string* error = nullptr);

}  // namespace server::auth
