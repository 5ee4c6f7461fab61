#pragma once
// Where each hosted service is reached. With a serverUrl every service is one server's:
// the tree at its root, the file store under "/storage/<bucket>", the sign-in service
// under "/auth/v1"; without it each keeps its own setting and the game runs with no server.

#include <string>

#include "platform/Settings.h"

namespace platform {

struct ServiceAddresses {
    /// What openTreeDatabase is given: "embedded:" or a server's address.
    std::string tree;
    /// The file store's http(s) base; empty for the shipped pictures.
    std::string storageHttpBase;
    /// The sign-in service's base; empty for the local sign-in service.
    std::string signIn;
    /// The server's development identity provider, which issues the provider tokens the
    /// device sign-in stand-ins trade in there; empty without a server.
    std::string identityProvider;

    /// The addresses the settings give; the settings must have passed serviceAddressRefusal.
    static ServiceAddresses from(const Settings& settings);
};

}  // namespace platform
