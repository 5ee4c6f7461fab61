#include "server/tree/SharedLogEnd.h"

#include "server/db/DatabaseUnavailable.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

namespace {

// After a failed reading the next ones are not tried for this long: callers go to the database
// themselves meanwhile, which answers them as it can.
constexpr auto pauseAfterFailure = std::chrono::milliseconds(100);
// Readers at once: a caller who comes while one reads finds another free, and the database
// sees a handful of connections, not one per request.
constexpr int readerCount = 4;

}  // namespace

SharedLogEnd::SharedLogEnd(const db::ConnectionPool& pool) : pool_(pool) {
    for (int i = 0; i < readerCount; ++i) readers_.emplace_back([this] { run(); });
}

SharedLogEnd::~SharedLogEnd() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_all();
    for (auto& reader : readers_) reader.join();
}

bool SharedLogEnd::idle() {
    std::lock_guard lock(mutex_);
    return readingHere_ == 0 && readersReading_ == 0 && waiting_.empty();
}

std::int64_t SharedLogEnd::readHere(PGconn* connection) {
    {
        std::lock_guard lock(mutex_);
        ++readingHere_;
    }
    struct Done {
        SharedLogEnd& logEnd;
        ~Done() {
            std::lock_guard lock(logEnd.mutex_);
            --logEnd.readingHere_;
        }
    } done{*this};
    readings_.fetch_add(1);
    return TreeStore::logEnd(connection);
}

void SharedLogEnd::read(Then then) {
    bool wasIdle = false;
    {
        std::lock_guard lock(mutex_);
        wasIdle = waiting_.empty();
        waiting_.push_back(std::move(then));
    }
    if (wasIdle) asked_.notify_one();
}

void SharedLogEnd::run() {
    PGconn* connection = nullptr;
    std::unique_lock lock(mutex_);
    while (true) {
        asked_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        std::vector<Then> batch;
        batch.swap(waiting_);
        const bool stopping = stopping_;
        const bool paused = std::chrono::steady_clock::now() - lastFailure_ < pauseAfterFailure;
        ++readersReading_;
        lock.unlock();
        // Begun after every caller in the batch asked: the ones asking from now wait for the next.
        const std::optional<std::int64_t> end = stopping || paused ? std::nullopt : readOnce(connection);
        for (auto& then : batch) then(end);
        lock.lock();
        --readersReading_;
        if (!end && !stopping && !paused) lastFailure_ = std::chrono::steady_clock::now();
        if (stopping && waiting_.empty()) break;
    }
    lock.unlock();
    if (connection) PQfinish(connection);
}

std::optional<std::int64_t> SharedLogEnd::readOnce(PGconn*& connection) {
    try {
        if (!connection) connection = pool_.connectAlone();
        readings_.fetch_add(1);
        return TreeStore::logEnd(connection);
    } catch (const std::exception&) {
        // The connection may be broken (the database restarted): a new one next time.
        if (connection) PQfinish(connection);
        connection = nullptr;
        return std::nullopt;
    }
}

}  // namespace server::tree
