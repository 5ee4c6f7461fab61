#pragma once
// The lumapip-server process in one object: the HTTP/1.1 (or HTTPS) listener on Asio with a
// thread per core, the database pool, the tree's routes, the event streams and the change
// feed. Tests run it in their own process on an ephemeral 127.0.0.1 port.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "server/app/Metrics.h"
#include "server/app/RateLimit.h"
#include "server/app/Router.h"
#include "server/app/ServerSettings.h"
#include "server/http/HttpTypes.h"
#include "server/tree/TokenCheck.h"
#include "server/tree/TreeAccess.h"

namespace server::db {
class ConnectionPool;
}
namespace server::tree {
class TreeRoutes;
class TreeStore;
class TreeQueryCache;
class SharedLogEnd;
}  // namespace server::tree
namespace server::events {
class StreamHub;
class ChangeFeed;
}  // namespace server::events

namespace server::app {

class Server {
public:
    using Route = std::function<http::Response(const http::Request&)>;

    /// Connects to the database and creates the schema; throws std::runtime_error with the
    /// reason when it cannot, or when the TLS files cannot be read.
    Server(ServerSettings settings, engine::Log& log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Before start(): who may read and write (default: everyone), and how tokens are checked
    /// (default: every token refused).
    void setAccess(std::unique_ptr<tree::TreeAccess> access);
    void setTokenVerifier(tree::TokenVerifier verifier);
    /// Before start(): requests whose path starts with `prefix` go to `route` (any request
    /// thread); the metrics count them under the prefix's name ("/auth/" as "auth").
    void addRoute(std::string prefix, Route route);

    /// Binds and serves on background threads; throws when the port cannot be bound.
    void start();
    /// The bound port (the ephemeral one when the settings asked for 0).
    unsigned short port() const { return port_; }
    /// Stops accepting, tells every stream `cancel`, lets answers in flight finish; returns
    /// at once. Any thread, also a request thread or a signal handler's.
    void beginStop();
    /// Waits until every thread has finished. Not from a request thread.
    void wait();
    /// beginStop() and wait().
    void stop();

    /// The LISTEN side, for tests that cut its connection and watch it catch up.
    events::ChangeFeed& changeFeed() { return *feed_; }
    Metrics& metrics() { return metrics_; }
    db::ConnectionPool& pool() { return *pool_; }

private:
    struct Impl;

    /// The answer that refuses a request from its header alone (bad framing, a body longer
    /// than the route takes, a refused token), or nullopt with the most body it may carry.
    /// `address` is the client's, for its rate limits.
    std::optional<http::Response> refusalBeforeBody(const http::Request& header,
                                                    std::optional<std::uint64_t> contentLength,
                                                    const std::string& address, std::size_t& bodyLimit) const;

    ServerSettings settings_;
    engine::Log& log_;
    Metrics metrics_;
    std::unique_ptr<db::ConnectionPool> pool_;
    std::unique_ptr<tree::TreeStore> store_;
    std::unique_ptr<tree::TreeQueryCache> queryCache_;
    std::unique_ptr<tree::SharedLogEnd> logEnd_;  // with the kept answers
    std::unique_ptr<tree::TreeAccess> access_;
    tree::TokenVerifier verifier_;
    std::unique_ptr<tree::TreeRoutes> routes_;
    std::unique_ptr<events::StreamHub> hub_;
    std::unique_ptr<events::ChangeFeed> feed_;
    Router router_;
    std::unique_ptr<RateLimit> writesByAccount_;
    std::unique_ptr<RateLimit> writesByAddress_;
    std::unique_ptr<RateLimit> signInsByAddress_;
    std::unique_ptr<Impl> impl_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    unsigned short port_ = 0;
};

}  // namespace server::app
