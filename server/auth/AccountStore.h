#pragma once
// The players who signed in, in PostgreSQL: a uid made once per (provider, subject), and the
// profile the provider last told us. The connection is lent per call and stays the caller's.

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <string_view>

#include "server/auth/TrustedProviders.h"

namespace server::auth {

struct Account {
    std::string uid;
    std::string provider;
    std::string subject;
    std::string displayName;
    std::string email;
    std::string photoUrl;
};

class AccountStore {
public:
    /// The account of the identity, made with a new uid the first time and its profile
    /// brought up to date every time; nullopt with the database's reason in *error.
    static std::optional<Account> signIn(PGconn* connection, const ProviderIdentity& identity, std::string* error);
    /// The account with the uid; nullopt when there is none or the database failed (*error says which).
    static std::optional<Account> find(PGconn* connection, std::string_view uid, std::string* error);

    /// A new uid: 28 letters and digits from the system's generator, a key in any path or URL.
    static std::string newUid();
};

}  // namespace server::auth
