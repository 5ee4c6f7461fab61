#pragma once
// The one connection per server that LISTENs for committed writes, on a thread of its own.
// A notification carries only a sequence number; the listener reads the change log from
// the last sequence it handled, so a notification lost while the connection was down is
// caught up when it comes back: no change is delivered twice or skipped. When the log has
// been trimmed past that point, every stream is cancelled and its client reopens.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "engine/Log.h"
#include "server/db/ConnectionPool.h"
#include "server/events/StreamHub.h"
#include "server/tree/TreeQueryCache.h"

namespace server::events {

class ChangeListener {
public:
    /// `lagSeen` gets each change's commit-to-read lag in seconds (for the metrics). Every
    /// change also goes to `queryCache` when there is one, before the streams are told.
    ChangeListener(db::ConnectionPool& pool, StreamHub& hub, engine::Log& log, std::function<void(double)> lagSeen,
                   tree::TreeQueryCache* queryCache = nullptr);
    ~ChangeListener();
    ChangeListener(const ChangeListener&) = delete;
    ChangeListener& operator=(const ChangeListener&) = delete;

    void start();
    void stop();
    /// The sequence of the last change handed to the streams.
    std::int64_t lastHandled() const { return lastHandled_.load(); }
    /// Whether the LISTEN connection is up (for tests that cut it).
    bool listening() const { return listening_.load(); }

private:
    void run();
    bool catchUp();
    void startAt(std::int64_t sequence);

    db::ConnectionPool& pool_;
    StreamHub& hub_;
    engine::Log& log_;
    std::function<void(double)> lagSeen_;
    tree::TreeQueryCache* queryCache_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::atomic<std::int64_t> lastHandled_{-1};
    std::thread thread_;
};

}  // namespace server::events
