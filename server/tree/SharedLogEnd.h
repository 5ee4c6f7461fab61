#pragma once
// The write-ahead log's end as a kept answer needs it: a position read after the caller
// asked, so that every write answered before the ask (on any server) is at or below it.
//
// A lone request reads it itself on its own connection (readHere: one round trip, as quick as
// it gets). The requests that come while a reading is under way ask a thread of this class
// instead (read): it reads on a connection of its own, once for every caller waiting, each
// reading begun after all of its callers asked. So the requests of many clients cost the
// database one small statement per round trip, and none of them holds its thread meanwhile
// (a caller is told through its callback).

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
    /// Calls `then` on the reader's thread, soon, with an end read after this call began. Any thread.
    void read(Then then);

    /// How many readings went to the database (for the metrics).
    std::uint64_t readings() const { return readings_.load(); }

private:
    void run();
    std::optional<std::int64_t> readOnce();

    const db::ConnectionPool& pool_;
    std::mutex mutex_;
    std::condition_variable asked_;
    std::vector<Then> waiting_;
    int readingHere_ = 0;  // readHere() under way
    bool threadReading_ = false;
    bool stopping_ = false;
    std::atomic<std::uint64_t> readings_{0};
    PGconn* connection_ = nullptr;  // the reader's thread alone
    std::chrono::steady_clock::time_point lastFailure_{};
    std::thread thread_;
};

}  // namespace server::tree
