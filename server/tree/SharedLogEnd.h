#pragma once
// The write-ahead log's end as a kept answer needs it: a position read after the caller
// asked, so that every write answered before the ask (on any server) is at or below it.
//
// One thread of its own reads it on a connection of its own, for every caller at once: the
// callers that ask while a reading is on its way share the next one, which begins after all
// of them asked. So the requests of many clients cost the database one small statement per
// round trip, and no request thread waits for it (a caller is told through its callback).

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
    bool stopping_ = false;
    std::atomic<std::uint64_t> readings_{0};
    PGconn* connection_ = nullptr;  // the reader's thread alone
    std::chrono::steady_clock::time_point lastFailure_{};
    std::thread thread_;
};

}  // namespace server::tree
