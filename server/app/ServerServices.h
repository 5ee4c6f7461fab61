#pragma once
// The services a server carries beside the tree, made from its settings: the access rules,
// the sign-in service with its token checks, and the file store. Kept alive as long as the
// server that routes to them: make this first, and let it go after the server.

#include <memory>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "server/app/RateLimit.h"
#include "server/app/Server.h"
#include "server/app/ServerSettings.h"
#include "server/auth/AuthService.h"
#include "server/play/PlayRoutes.h"
#include "server/storage/StorageRoutes.h"

namespace server::app {

struct ServerServices {
    std::unique_ptr<auth::AuthService> auth;
    std::unique_ptr<storage::StorageRoutes> storage;
    std::unique_ptr<play::PlayRoutes> play;
    /// Sign-ins of each provider's account, taken by the sign-in service.
    std::unique_ptr<RateLimit> signInsByAccount;
};

/// Loads the rules (everything allowed when none are given), opens the sign-in service from
/// the keys folder (every token refused when none is given) and the file store, and hands
/// them to `server` before it starts. The reason when one of them cannot be made.
std::optional<std::string> wireServices(Server& server, const ServerSettings& settings, engine::Log& log,
                                        ServerServices& services);

}  // namespace server::app
