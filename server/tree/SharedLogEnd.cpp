#include "server/tree/SharedLogEnd.h"

#include "server/db/DatabaseUnavailable.h"
#include "server/tree/TreeStore.h"

namespace server::tree {

namespace {

// After a failed reading the next ones are not tried for this long: callers go to the database
// themselves meanwhile, which answers them as it can.
constexpr auto pauseAfterFailure = std::chrono::milliseconds(100);

}  // namespace

SharedLogEnd::SharedLogEnd(const db::ConnectionPool& pool) : pool_(pool), thread_([this] { run(); }) {}

SharedLogEnd::~SharedLogEnd() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    asked_.notify_one();
    thread_.join();
    if (connection_) PQfinish(connection_);
}

bool SharedLogEnd::idle() {
    std::lock_guard lock(mutex_);
    return readingHere_ == 0 && !threadReading_ && waiting_.empty();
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
    std::unique_lock lock(mutex_);
    while (true) {
        asked_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        std::vector<Then> batch;
        batch.swap(waiting_);
        const bool stopping = stopping_;
        threadReading_ = true;
        lock.unlock();
        // Begun after every caller in the batch asked: the ones asking from now wait for the next.
        const std::optional<std::int64_t> end = stopping ? std::nullopt : readOnce();
        for (auto& then : batch) then(end);
        lock.lock();
        threadReading_ = false;
        if (stopping && waiting_.empty()) return;
    }
}

std::optional<std::int64_t> SharedLogEnd::readOnce() {
    if (std::chrono::steady_clock::now() - lastFailure_ < pauseAfterFailure) return std::nullopt;
    try {
        if (!connection_) connection_ = pool_.connectAlone();
        readings_.fetch_add(1);
        return TreeStore::logEnd(connection_);
    } catch (const std::exception&) {
        // The connection may be broken (the database restarted): a new one next time.
        if (connection_) PQfinish(connection_);
        connection_ = nullptr;
        lastFailure_ = std::chrono::steady_clock::now();
        return std::nullopt;
    }
}

}  // namespace server::tree
