#include "server/db/ConnectionPool.h"

#include "server/db/DatabaseUnavailable.h"
#include "server/db/PreparedStatements.h"

namespace server::db {

ConnectionPool::Lease::~Lease() {
    if (connection_) pool_->giveBack(connection_);
}

ConnectionPool::ConnectionPool(std::string connectionString, std::size_t size)
    : connectionString_(std::move(connectionString)), size_(size == 0 ? 1 : size) {}

ConnectionPool::~ConnectionPool() {
    for (PGconn* connection : idle_) PQfinish(connection);
}

PGconn* ConnectionPool::connectAlone() const {
    PGconn* connection = PQconnectdb(connectionString_.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        std::string why = PQerrorMessage(connection);
        PQfinish(connection);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw DatabaseUnavailable(why.empty() ? "the database cannot be reached" : why);
    }
    // Notices (e.g. "relation already exists, skipping") are not the server's log lines.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // A prepared statement is planned once for any values (PostgreSQL's generic plan): the
    // statements read by index whatever the path, and planning the top-five query anew for
    // each request cost more than running it. Left at its default, PostgreSQL keeps re-planning
    // it, since the generic plan's estimate comes out a hair above the specific one's.
    PQclear(PQexec(connection, "SET plan_cache_mode = force_generic_plan"));
    PreparedStatements::attachTo(connection);
    return connection;
}

ConnectionPool::Lease ConnectionPool::borrow() {
    PGconn* connection = nullptr;
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [&] { return !idle_.empty() || lent_ < size_; });
        ++lent_;
        if (!idle_.empty()) {
            connection = idle_.back();
            idle_.pop_back();
        }
    }
    if (connection && PQstatus(connection) == CONNECTION_OK) return Lease(*this, connection);
    if (connection) PQfinish(connection);
    try {
        return Lease(*this, connectAlone());
    } catch (...) {
        std::lock_guard lock(mutex_);
        --lent_;
        returned_.notify_one();
        throw;
    }
}

void ConnectionPool::giveBack(PGconn* connection) {
    // A connection left inside a transaction or a pipeline (an exception mid-way) or broken is
    // not reused.
    if (PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) != PQTRANS_IDLE ||
        PQpipelineStatus(connection) != PQ_PIPELINE_OFF) {
        PQfinish(connection);
        connection = nullptr;
    }
    std::lock_guard lock(mutex_);
    --lent_;
    if (connection) idle_.push_back(connection);
    returned_.notify_one();
}

std::size_t ConnectionPool::inUse() const {
    std::lock_guard lock(mutex_);
    return lent_;
}

std::size_t ConnectionPool::idle() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

}  // namespace server::db
