#pragma once
// Every event stream this server holds, and the turning of a committed change into the
// messages each of them is owed. Called by the change listener, one change at a time, in
// sequence order; streams are added and removed from any thread.
//
// The streams are kept by the place they watch, so that a change finds the few it concerns
// (at, above or below its place) without a look at every stream the server holds.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "server/events/EventStream.h"
#include "server/tree/TreeRoutes.h"
#include "server/tree/TreeStore.h"

namespace server::events {

class StreamHub {
public:
    /// The routes answer the reads and the rules; kept by reference.
    explicit StreamHub(tree::TreeRoutes& routes) : routes_(routes) {}

    void add(const std::shared_ptr<EventStream>& stream);
    void remove(const std::shared_ptr<EventStream>& stream);

    /// Queues the change's messages on the streams it concerns, reading the new values on
    /// `connection`. Throws DatabaseUnavailable when the reads cannot be made.
    void deliver(PGconn* connection, const tree::TreeChange& change);
    /// Ends every stream with `cancel`: the server is going away, or changes were missed.
    void cancelAll();

    std::size_t openStreams() const;

private:
    tree::TreeRoutes& routes_;
    mutable std::mutex mutex_;
    std::map<std::string, std::set<std::shared_ptr<EventStream>>> byPlace_;  // by encoded path
    std::size_t count_ = 0;
};

}  // namespace server::events
