#pragma once
// The tree's REST answers: reads, shallow reads, ordered queries, replace, multi-path
// update, delete, versioned reads and compare-and-set. Event streams are opened by the
// connection (server/events) after authorize() lets them.

#include <chrono>
#include <optional>
#include <variant>

#include "engine/Log.h"
#include "server/db/ConnectionPool.h"
#include "server/http/HttpTypes.h"
#include "server/tree/SharedLogEnd.h"
#include "server/tree/TokenCheck.h"
#include "server/tree/TreeAccess.h"
#include "server/tree/TreeQueryCache.h"
#include "server/tree/TreeRequest.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

/// Who a request speaks for, and until when its token holds.
struct Caller {
    TreeViewer viewer;
    std::optional<std::chrono::system_clock::time_point> tokenExpiresAt;
};

/// The largest write answered: the nodes its value makes (its body's bytes are bounded as
/// the request is read).
struct WriteLimits {
    std::size_t maxNodes = 1000000;
};

class TreeRoutes {
public:
    /// All are kept by reference and must outlive the routes; reads' answers are kept in
    /// `queryCache` (none kept when null).
    TreeRoutes(db::ConnectionPool& pool, const TreeStore& store, const TreeAccess& access, TokenVerifier verifier,
               engine::Log& log, TreeQueryCache* queryCache = nullptr, WriteLimits limits = {});

    /// Answers a request for "/<path>.json" that is not an event stream. A read may be
    /// answered from the kept answers when `logEnd` gives the database log's end as read after
    /// the request came; otherwise it goes to the database. Blocks on the database; any
    /// request thread.
    http::Response handle(const http::Request& request, const LogEndSource& logEnd = {});

    /// The caller of a parsed request, or the 401 that refuses its token.
    std::variant<Caller, http::Response> authenticate(const http::Request& request, const TreeRequest& tree) const;
    /// Whether the caller may read at the path (through the rules), on a pooled connection.
    bool allowsRead(PGconn* connection, const platform::TreePath& path, const TreeViewer& viewer) const;
    /// 401 for an anonymous caller, 403 for a signed-in one.
    static http::Response refusal(const http::Request& request, const TreeViewer& viewer);

    db::ConnectionPool& pool() { return pool_; }
    const TreeStore& store() const { return store_; }

private:
    class LazyConnection;
    bool allowsRead(LazyConnection& connection, const platform::TreePath& path, const TreeViewer& viewer) const;
    http::Response read(const http::Request& request, const TreeRequest& tree, const Caller& caller,
                        LazyConnection& connection, const LogEndSource& logEnd);
    /// The answer's JSON text, kept or read.
    std::string answer(LazyConnection& connection, const TreeRequest& tree, const LogEndSource& logEnd);
    http::Response write(const http::Request& request, const TreeRequest& tree, const Caller& caller,
                         PGconn* connection);

    db::ConnectionPool& pool_;
    const TreeStore& store_;
    const TreeAccess& access_;
    TokenVerifier verifier_;
    engine::Log& log_;
    TreeQueryCache* queryCache_;
    WriteLimits limits_;
};

}  // namespace server::tree
