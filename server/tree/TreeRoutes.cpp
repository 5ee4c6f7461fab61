/*
 * Answers a tree request over HTTP from parsed form to finished response. A request is parsed, its
 * token checked, and then a GET goes through the read rules to a kept or freshly read JSON text,
 * while the other methods go through size and score checks to the store, which calls back into the
 * rules while it holds the places being written. Refusals become responses at the step that finds
 * them, so later steps can rely on what earlier ones checked. Both paths run inside one retry loop
 * that starts the work again with a new connection when the database was unreachable.
 */
#include "server/tree/TreeRoutes.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/tree/TreeKey.h"
#include "server/db/DatabaseUnavailable.h"
#include "server/http/Responses.h"
#include "server/tree/DayEntries.h"
#include "server/tree/ScoreCeilings.h"
#include "server/tree/TreeWriteBody.h"

namespace server::tree {

using http::errorResponse;
using http::jsonResponse;
using http::Status;
using platform::TreePath;
using platform::TreeValue;

namespace {

// The nodes a value makes (itself and everything below it), counted no further than `limit`.
std::size_t nodesOf(const TreeValue& value, std::size_t limit) {
    // The node itself counts as one, so even a null or a text adds to the total.
    std::size_t nodes = 1;
    if (value.isRecord())
        for (const auto& [key, child] : value.children()) {
            // Checked before the subtraction below, which would wrap around in an unsigned type if
            // nodes were above the limit. The result is therefore at most limit + 1: with a limit
            // of 3, a record of ten texts counts 1, 2, 3, 4 and stops, which is enough for the
            // caller to see that it is too large.
            if (nodes > limit) break;
            nodes += nodesOf(child, limit - nodes);
        }
    return nodes;
}

TreePath joined(const TreePath& base, const TreePath& relative) {
    TreePath path = base;
    path.insert(path.end(), relative.begin(), relative.end());
    return path;
}

}  // namespace

TreeRoutes::TreeRoutes(db::ConnectionPool& pool, const TreeStore& store, const TreeAccess& access,
                       TokenVerifier verifier, engine::Log& log, TreeQueryCache* queryCache, WriteLimits limits)
    : pool_(pool),
      store_(store),
      access_(access),
      verifier_(std::move(verifier)),
      log_(log),
      queryCache_(queryCache),
      limits_(limits) {}

// A request without a token goes on as an anonymous caller, and the rules decide what it may do. A
// token that fails its check is refused outright and never falls back to anonymous.
std::variant<Caller, http::Response> TreeRoutes::authenticate(const http::Request& request,
                                                              const TreeRequest& tree) const {
    Caller caller;
    if (!tree.token) return caller;
    // With no verifier set, a request that carries a token is refused, while anonymous ones still
    // pass.
    TokenCheck check =
        verifier_ ? verifier_(*tree.token) : TokenCheck{std::nullopt, std::nullopt, "no token is accepted here"};
    if (!check.uid) {
        log_.warning("tree: a token was refused: {}", check.refusal);
        return errorResponse(request, Status::unauthorized, "the ID token was refused: " + check.refusal);
    }
    caller.viewer.uid = check.uid;
    caller.tokenExpiresAt = check.expiresAt;
    return caller;
}

http::Response TreeRoutes::refusal(const http::Request& request, const TreeViewer& viewer) {
    if (!viewer.uid) return errorResponse(request, Status::unauthorized, "sign in first: this needs an ID token");
    return errorResponse(request, Status::forbidden, "the rules do not allow this");
}

// A pooled connection borrowed when first needed: a kept answer the rules give without reading
// the tree needs none.
class TreeRoutes::LazyConnection {
public:
    explicit LazyConnection(db::ConnectionPool& pool) : pool_(&pool) {}
    // Wraps a connection the caller already holds; there is no pool to borrow from, so it must not
    // be null if get() is called.
    explicit LazyConnection(PGconn* connection) : pool_(nullptr), connection_(connection) {}
    PGconn* get() {
        // The lease is stored in the member before its pointer is used, so the borrowed connection
        // stays out of the pool until this object is destroyed, and later calls return the same
        // one.
        if (!connection_) connection_ = lease_.emplace(pool_->borrow()).get();
        return connection_;
    }

private:
    db::ConnectionPool* pool_;
    std::optional<db::ConnectionPool::Lease> lease_;
    PGconn* connection_ = nullptr;
};

bool TreeRoutes::allowsRead(PGconn* connection, const TreePath& path, const TreeViewer& viewer) const {
    LazyConnection given(connection);
    return allowsRead(given, path, viewer);
}

bool TreeRoutes::allowsRead(LazyConnection& connection, const TreePath& path, const TreeViewer& viewer) const {
    // Runs only when the rules ask for a stored value, which is what lets a rule that needs none
    // leave the pool untouched.
    ValueAt dataAt = [&](const TreePath& at) { return store_.read(connection.get(), at); };
    return access_.allowsRead(path, viewer, dataAt);
}

http::Response TreeRoutes::handle(const http::Request& request, const LogEndSource& logEnd) {
    auto parsed = parseTreeRequest(request);
    if (auto* why = std::get_if<std::string>(&parsed)) {
        // The target is cut at the question mark because ?auth= may carry the ID token, which must
        // not reach the log.
        log_.info("tree: refused {} {}: {}", std::string(request.method_string()),
                  engine::quote(std::string(request.target().substr(0, request.target().find('?')))), *why);
        return errorResponse(request, why->starts_with("method") ? Status::method_not_allowed : Status::bad_request,
                             *why);
    }
    const TreeRequest& tree = std::get<TreeRequest>(parsed);
    auto authenticated = authenticate(request, tree);
    if (auto* refused = std::get_if<http::Response>(&authenticated)) return std::move(*refused);
    const Caller& caller = std::get<Caller>(authenticated);

    // A connection found dead (the database restarted since it was last used) is replaced once.
    for (int attempt = 0;; ++attempt) {
        try {
            // Made inside the try, so a failed attempt gives up its lease before the next one
            // borrows again.
            LazyConnection connection(pool_);
            // A GET passes the lazy connection on; a write borrows at once, before its body is
            // read.
            return tree.method == TreeRequest::Method::Get ? read(request, tree, caller, connection, logEnd)
                                                           : write(request, tree, caller, connection.get());
        } catch (const db::DatabaseUnavailable& unavailable) {
            if (attempt == 0) continue;
            log_.warning("tree: the database is unreachable: {}", engine::quote(unavailable.what()));
            return errorResponse(request, Status::service_unavailable, "the database is unreachable; try again soon");
        }
    }
}

http::Response TreeRoutes::read(const http::Request& request, const TreeRequest& tree, const Caller& caller,
                                LazyConnection& connection, const LogEndSource& logEnd) {
    // Judged for this caller before any kept answer is looked up, since kept answers are shared
    // between callers.
    if (!allowsRead(connection, tree.path, caller.viewer)) return refusal(request, caller.viewer);
    std::string json = answer(connection, tree, logEnd);
    // Taken before the text is moved into the response.
    std::string etag = tree.wantsEtag ? TreeStore::etagOfJson(json) : std::string();
    auto response = http::jsonTextResponse(request, Status::ok, std::move(json));
    if (tree.wantsEtag) response.set(boost::beast::http::field::etag, etag);
    return response;
}

std::string TreeRoutes::answer(LazyConnection& connection, const TreeRequest& tree, const LogEndSource& logEnd) {
    auto ask = [&] {
        PGconn* pooled = connection.get();
        if (tree.query.isQuery())
            return (tree.shallow ? store_.queryShallow(pooled, tree.path, tree.query)
                                 : store_.query(pooled, tree.path, tree.query))
                .toJsonText();
        return (tree.shallow ? store_.readShallow(pooled, tree.path) : store_.read(pooled, tree.path)).toJsonText();
    };
    if (!queryCache_) return ask();
    // Every write answered before the request came is at or below the log's end.
    std::optional<std::int64_t> committed = logEnd.told;
    // The log's end must be known before the lookup: it is the point a kept answer has to be good
    // for. Without one, the answer is neither looked up nor kept.
    if (!committed && logEnd.readHere) committed = logEnd.readHere->readHere(connection.get());
    if (!committed) return ask();
    // The caller is not part of the key, because the answer's text depends only on the path, the
    // query and shallowness.
    const std::string key = TreeQueryCache::keyOf(tree.path, tree.query, tree.shallow);
    if (auto kept = queryCache_->find(key, *committed)) return std::move(*kept);
    // Taken before the database is read, so that the mark is never later than the values it is
    // kept with.
    const std::uint64_t mark = queryCache_->mark();
    std::string answer = ask();
    queryCache_->keep(key, tree.path, answer, mark);
    return answer;
}

http::Response TreeRoutes::write(const http::Request& request, const TreeRequest& tree, const Caller& caller,
                                 PGconn* connection) {
    auto read = readWriteBody(request, tree);
    if (auto* refused = std::get_if<http::Response>(&read)) return std::move(*refused);
    const auto& changes = std::get<WriteBody>(read).changes;
    std::size_t nodes = 0;
    // Each change is capped by itself, but the total is what counts: with a limit of 10, two
    // changes of 6 nodes each are refused.
    for (const auto& [relative, value] : changes) nodes += nodesOf(value, limits_.maxNodes);
    if (nodes > limits_.maxNodes) {
        log_.info("tree: refused a write of more than {} nodes at {}", limits_.maxNodes,
                  engine::quote(platform::toSlashPath(tree.path)));
        return errorResponse(
            request, Status::payload_too_large,
            fmt::format("the write makes more than {} nodes, the most a write may make", limits_.maxNodes));
    }
    const bool checksScores = access_.checksScores();
    if (auto why = checksScores ? scoreDayEntries(tree.path, std::get<WriteBody>(read)) : std::nullopt) {
        log_.info("tree: refused a write at {}: {}", engine::quote(platform::toSlashPath(tree.path)), *why);
        return errorResponse(request, Status::bad_request, *why);
    }
    const auto& merge = std::get<WriteBody>(read).merge;
    const auto& body = std::get<WriteBody>(read).json;
    // The store reports only that a write was refused, so the check below leaves its sentence here
    // for the answer.
    std::optional<std::string> aboveCeiling;
    // The store calls this while it holds the written places, and again from the start if it has
    // to repeat the write after a deadlock or a busy place. Every changed path must pass the
    // rules, and one failure refuses the whole update; score ceilings are looked at only after
    // that.
    auto allowed = [&](const ValueAt& dataAt, const ValueAt& newDataAt) {
        for (const auto& [relative, unused] : changes)
            if (!access_.allowsWrite(joined(tree.path, relative), caller.viewer, dataAt, newDataAt,
                                     tree.ifMatch.has_value()))
                return false;
        if (checksScores) aboveCeiling = scoreAboveCeiling(tree.path, changes, newDataAt);
        return !aboveCeiling;
    };
    // An update whose changes all replace is stored as a plain write, with no merge handed to the
    // store.
    const bool merging = std::any_of(merge.begin(), merge.end(), [](const platform::TreeMergeChange& change) {
        return change.rule != platform::TreeMergeRule::Replace;
    });
    if (merging && tree.ifMatch)
        return errorResponse(request, Status::bad_request, "a merging update carries no If-Match: it joins as it is");
    WriteOutcome outcome = store_.write(connection, tree.path, changes, tree.method == TreeRequest::Method::Patch,
                                        tree.ifMatch, allowed, merging ? &merge : nullptr);
    // Tested before the general refusal, so that a score above its ceiling gets its own sentence
    // rather than the rules' 401 or 403.
    if (outcome.kind == WriteOutcome::Kind::Refused && aboveCeiling) {
        log_.info("tree: refused a write at {}: {}", engine::quote(platform::toSlashPath(tree.path)), *aboveCeiling);
        return errorResponse(request, Status::forbidden, *aboveCeiling);
    }
    if (outcome.kind == WriteOutcome::Kind::Refused) return refusal(request, caller.viewer);
    if (outcome.kind == WriteOutcome::Kind::Conflict) {
        // The 412 carries the current value and its tag, so the client can try again without
        // another read.
        auto response = jsonResponse(request, Status::precondition_failed, outcome.value.toJson());
        response.set(boost::beast::http::field::etag, outcome.etag);
        return response;
    }
    http::Response response;
    if (tree.silent) {
        response = http::Response(Status::no_content, request.version());
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
    } else {
        // Stays JSON null for a delete. A put answers the value as parsed, a patch the body it
        // sent, so neither reads the tree again.
        nlohmann::json answer;
        if (tree.method == TreeRequest::Method::Put) answer = changes.front().second.toJson();
        if (tree.method == TreeRequest::Method::Patch) answer = body;
        response = jsonResponse(request, Status::ok, answer);
    }
    // The store works out a new tag only for a write that came with If-Match.
    if (tree.ifMatch) response.set(boost::beast::http::field::etag, outcome.etag);
    return response;
}

}  // namespace server::tree
