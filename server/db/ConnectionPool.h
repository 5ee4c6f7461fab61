#pragma once
// Connections to PostgreSQL shared by the request threads: borrowed for one request and
// handed back. A connection found broken is replaced on the next borrow, so the pool comes
// back by itself after the database restarts; while it cannot connect, borrow() throws
// DatabaseUnavailable at once (the request is answered 503) instead of waiting.

#include <libpq-fe.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace server::db {

class ConnectionPool {
public:
    class Lease {
    public:
        Lease(ConnectionPool& pool, PGconn* connection) : pool_(&pool), connection_(connection) {}
        Lease(Lease&& other) noexcept : pool_(other.pool_), connection_(other.connection_) {
            other.connection_ = nullptr;
        }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        PGconn* get() const { return connection_; }

    private:
        ConnectionPool* pool_;
        PGconn* connection_;
    };

    /// `connectionString` in libpq's form; at most `size` connections are open at once.
    ConnectionPool(std::string connectionString, std::size_t size);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    /// A connection for the caller alone until the lease ends; waits while all are lent.
    /// Throws DatabaseUnavailable when no connection can be made. Any thread.
    Lease borrow();
    /// A new connection outside the pool (for LISTEN), or DatabaseUnavailable. Any thread.
    PGconn* connectAlone() const;

    std::size_t inUse() const;
    std::size_t idle() const;
    const std::string& connectionString() const { return connectionString_; }

private:
    void giveBack(PGconn* connection);

    std::string connectionString_;
    std::size_t size_;
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<PGconn*> idle_;
    std::size_t lent_ = 0;
};

}  // namespace server::db
