#pragma once
// Every committed write of every server, in commit order, read from PostgreSQL's
// write-ahead log through a logical replication slot of this server's own (the built-in
// pgoutput decoder, the tree's changes travelling as logical messages; docs/change-feed.md).
//
// The slot remembers how far this server has confirmed, so a feed connection cut and made
// again goes on from there: a change already handed over (its commit's end no later than the
// last handed over) is skipped, none is missed. When the slot is gone (the database failed
// over to a standby, which keeps no slots) a new one is made and every stream is cancelled:
// its client reopens and reads afresh. The slot is dropped when the server stops; one left
// by a server that died is dropped by the next server to start once it is old.

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "server/db/ConnectionPool.h"
#include "server/events/StreamHub.h"
#include "server/tree/TreeQueryCache.h"

namespace server::events {

class ChangeFeed {
public:
    /// `lagSeen` gets each change's commit-to-read lag in seconds (for the metrics). Every
    /// change also goes to `queryCache` when there is one, before the streams are told.
    ChangeFeed(db::ConnectionPool& pool, StreamHub& hub, engine::Log& log, std::function<void(double)> lagSeen,
               tree::TreeQueryCache* queryCache = nullptr);
    ~ChangeFeed();
    ChangeFeed(const ChangeFeed&) = delete;
    ChangeFeed& operator=(const ChangeFeed&) = delete;

    /// Makes the slot (when the database answers; otherwise the feed's thread keeps trying)
    /// and starts reading.
    void start();
    /// Stops reading and drops the slot.
    void stop();
    /// The commit end of the last change handed to the streams.
    std::int64_t lastHandled() const { return lastHandled_.load(); }
    /// Whether the feed connection is up and streaming.
    bool listening() const { return listening_.load(); }
    const std::string& slot() const { return slot_; }

private:
    struct Committed {
        std::vector<tree::TreeChange> changes;
        std::int64_t commitEnd = 0;
        double ageSeconds = 0;
    };
    struct Pending {
        std::vector<tree::TreeChange> changes;  // of the transaction being read
        bool inTransaction = false;
        std::vector<Committed> ready;  // read whole, to be handed over together
    };

    void run();
    bool makeSlot();
    void readFeed(PGconn* connection);
    void handle(const char* data, std::size_t size, Pending& pending);
    void handOver(std::vector<Committed>& ready);
    void waitUntilReadable(PGconn* connection, const std::vector<Committed>& ready);
    void confirm(PGconn* connection);
    void noteAlive();

    db::ConnectionPool& pool_;
    StreamHub& hub_;
    engine::Log& log_;
    std::function<void(double)> lagSeen_;
    tree::TreeQueryCache* queryCache_;
    std::string slot_;
    bool slotMade_ = false;  // the feed's thread, after start()
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::atomic<std::int64_t> lastHandled_{0};
    std::int64_t confirmed_ = 0;  // the position last confirmed to the slot
    std::int64_t passed_ = 0;     // the feed has read the log up to here
    std::chrono::steady_clock::time_point lastConfirm_{};
    std::chrono::steady_clock::time_point lastAlive_{};
    std::thread thread_;
};

}  // namespace server::events
