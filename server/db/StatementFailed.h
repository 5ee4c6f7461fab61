#pragma once
// A statement PostgreSQL refused, with the SQLSTATE it gave, so that a caller can tell a
// transaction worth trying again (a deadlock broken, a serialization failure) from a fault.

#include <stdexcept>
#include <string>

namespace server::db {

class StatementFailed : public std::runtime_error {
public:
    StatementFailed(const std::string& message, std::string sqlState)
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
    const std::string& sqlState() const { return sqlState_; }
    /// PostgreSQL ended the transaction to break a deadlock or a serialization conflict;
    /// running it again from the start can succeed.
    bool worthRetrying() const { return sqlState_ == "40P01" || sqlState_ == "40001"; }

private:
    std::string sqlState_;
};

}  // namespace server::db
