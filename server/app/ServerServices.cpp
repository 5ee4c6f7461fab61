/*
 * Fits a constructed Server with tree access rules, token checking and the sign-in, storage and
 * play routes, as the settings ask. The objects behind those routes are stored in `services`,
 * while the callbacks given to the server hold only raw pointers to them. So `services` has to
 * outlive the last request the server handles, and the wiring has to happen before start().
 */
#include "server/app/ServerServices.h"

#include "server/app/RulesTreeAccess.h"
#include "server/auth/AuthSchema.h"
#include "server/db/ConnectionPool.h"
#include "server/db/DatabaseUnavailable.h"
#include "server/http/Responses.h"
#include "server/rules/RulesError.h"
#include "server/storage/DefaultStorageRoot.h"

namespace server::app {

// Returns nullopt when everything is wired, otherwise the reason as text. Steps done before a
// failure stay in place: a sign-in error leaves the new access rules set.
std::optional<std::string> wireServices(Server& server, const ServerSettings& settings, engine::Log& log,
                                        ServerServices& services) {
    if (!settings.rules.empty()) {
        try {
            server.setAccess(std::make_unique<RulesTreeAccess>(rules::Rules::load(settings.rules)));
        } catch (const std::exception& failure) {
            return std::string("the rules cannot be used: ") + failure.what();
        }
    } else {
        log.warning("server: no rules file: every read and write of the tree is allowed");
    }

    // Without a keys folder the server keeps its default verifier, which refuses every token, and
    // no /auth/ route exists.
    if (!settings.keys.empty()) {
        auth::AuthOptions options;
        options.keysFolder = settings.keys;
        options.devIdentityProvider = settings.devIdentityProvider;
        options.refreshReuseGrace = std::chrono::seconds(static_cast<long long>(settings.refreshReuseGraceSeconds));
        options.idTokenLifetime = std::chrono::seconds(static_cast<long long>(settings.idTokenLifetimeSeconds));
        services.signInsByAccount = std::make_unique<RateLimit>(settings.signInsPerMinutePerAccount);
        // The callback borrows the limiter, so `services` must keep it alive as long as the
        // sign-in service can call it.
        options.takeAccountSignIn = [limit = services.signInsByAccount.get()](const std::string& account) {
            return limit->take(account);
        };
        std::string error;
        services.auth = auth::AuthService::open(options, log, &error);
        if (!services.auth) return "the sign-in service cannot start: " + error;
        {
            // The inner block ends the lease once the tables exist, before any route is added.
            auto lease = server.pool().borrow();
            if (!auth::createSchema(lease.get(), &error)) return "the accounts' tables cannot be made: " + error;
        }
        auth::AuthService* service = services.auth.get();
        server.setTokenVerifier([service](const std::string& token) {
            auth::IdTokenCheck check = service->verify(token);
            tree::TokenCheck answer;
            // A refused token carries only the reason; uid and expiresAt keep their defaults.
            if (check.verdict != auth::TokenVerdict::Accepted) {
                answer.refusal = check.reason;
                return answer;
            }
            answer.uid = check.uid;
            // The expiry counts seconds from the system clock's epoch: 600 becomes ten minutes
            // after it.
            answer.expiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(check.expiresAt));
            return answer;
        });
        db::ConnectionPool* pool = &server.pool();
        // The service answers 503 itself for the routes that need the database when it is away.
        auto authRoute = [service, pool](const http::Request& request) {
            std::optional<http::Response> answer;
            try {
                auto lease = pool->borrow();
                answer = service->handle(request, lease.get());
            } catch (const db::DatabaseUnavailable&) {
                // Reached when borrowing fails, and also when handle() itself throws
                // DatabaseUnavailable; the request is then handled a second time, with a null
                // connection.
                answer = service->handle(request, nullptr);
            }
            return answer ? std::move(*answer)
                          : http::errorResponse(request, http::Status::not_found, "nothing is served at this path");
        };
        server.addRoute("/auth/", authRoute);
        if (settings.devIdentityProvider) server.addRoute("/dev-idp/", authRoute);
    }

    auto root = settings.storageRoot.empty() ? storage::defaultStorageRoot() : settings.storageRoot;
    services.storage = std::make_unique<storage::StorageRoutes>(root, log);
    storage::StorageRoutes* files = services.storage.get();
    server.addRoute("/storage/", [files](const http::Request& request) {
        auto answer = files->handle(request);
        return answer ? std::move(*answer)
                      : http::errorResponse(request, http::Status::not_found, "nothing is served at this path");
    });
    if (!settings.play.empty()) {
        services.play = std::make_unique<play::PlayRoutes>(settings.play, log);
        play::PlayRoutes* page = services.play.get();
        // With no trailing slash the prefix matches "/play" itself, but also "/playground"; paths
        // the page doesn't answer get the 404 below.
        server.addRoute("/play", [page](const http::Request& request) {
            auto answer = page->handle(request);
            return answer ? std::move(*answer)
                          : http::errorResponse(request, http::Status::not_found, "nothing is served at this path");
        });
    }
    return std::nullopt;
}

}  // namespace server::app
