#pragma once
// Thrown when PostgreSQL cannot be reached or drops the connection mid-request; the routes
// answer it with 503 and the client tries again later.

#include <stdexcept>
#include <string>

namespace server::db {

class DatabaseUnavailable : public std::runtime_error {
public:
    explicit DatabaseUnavailable(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace server::db
