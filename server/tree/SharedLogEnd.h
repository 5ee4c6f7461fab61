#pragma once
// The write-ahead log's end as a kept answer needs it: a position read after the caller
// asked, so that every write answered before the ask (on any server) is at or below it.
//
// A lone request reads it itself on its own connection (readHere: one round trip, as quick as
// it gets). The requests that come while a reading is under way ask the readers of this class
// instead (read): a few threads, each on a connection of its own, each reading once for every
// caller waiting when it begins, so every reading begins after all of its callers asked. The
// requests of many clients cost the database a few small statements per round trip, a caller
// waits about one round trip (a free reader takes it at once), and none holds its thread
// meanwhile (it is told through its callback).

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/db/ConnectionPool.h"

namespace server::tree {

class SharedLogEnd {
public:
    /// Told the end, or nullopt when the database could not be asked (or the reader stops).
    using Then = std::function<void(std::optional<std::int64_t>)>;

    /// Connects through `pool`'s connection string (outside the pool) when first asked.
    explicit SharedLogEnd(const db::ConnectionPool& pool);
    /// Tells every caller still waiting (nullopt) and stops the thread.
    ~SharedLogEnd();
    SharedLogEnd(const SharedLogEnd&) = delete;
    SharedLogEnd& operator=(const SharedLogEnd&) = delete;

    /// Whether no reading is under way or asked for: a request may then readHere().
    bool idle();
    /// Reads the end on the caller's connection (throws as a statement does); the callers that
    /// ask meanwhile see a reading under way. Any thread.
    std::int64_t readHere(PGconn* connection);
    /// Calls `then` on a reader's thread, soon, with an end read after this call began. Any thread.
    void read(Then then);

    /// How many readings went to the database (for the metrics).
    std::uint64_t readings() const { return readings_.load(); }

private:
    void run();
    std::optional<std::int64_t> readOnce(PGconn*& connection);

    const db::ConnectionPool& pool_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::vector<Then> waiting_;
    int readingHere_ = 0;     // readHere() under way
    int readersReading_ = 0;  // readers with a batch
    bool stopping_ = false;
    std::atomic<std::uint64_t> readings_{0};
    std::chrono::steady_clock::time_point lastFailure_{};  // under mutex_
    std::vector<std::thread> readers_;
};

/// How a tree read learns the log's end: told it already (a shared reading), or to read it
/// itself on its own connection; neither when nothing is kept.
struct LogEndSource {
    std::optional<std::int64_t> told;
    SharedLogEnd* readHere = nullptr;
};

}  // namespace server::tree
