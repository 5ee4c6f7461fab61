#pragma once
// The statements one PostgreSQL connection has prepared, kept with the connection itself
// (libpq's instance data), so that they end with it: a connection replaced after a failure
// starts with none and prepares each statement again the first time it runs it. PostgreSQL
// then parses a statement once per connection instead of on every request, and plans it
// once too when its plan does not depend on the values.

#include <libpq-fe.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace server::db {

class PreparedStatements {
public:
    /// Statements past this many on one connection run unprepared: the texts are bounded by
    /// the code, this only keeps a mistake from growing a backend's memory without end.
    static constexpr std::size_t maxPerConnection = 512;

    /// Gives the connection a registry of its own; call once, before its first statement.
    static void attachTo(PGconn* connection);
    /// The connection's registry, or null when it has none (it then runs statements unprepared).
    static PreparedStatements* of(PGconn* connection);

    /// The name the statement was prepared under on this connection, or null when it was not.
    const std::string* nameOf(const std::string& sql) const;
    /// Whether another statement may be prepared.
    bool hasRoom() const { return names_.size() < maxPerConnection; }
    /// A fresh name for `sql`, to be kept once PostgreSQL has prepared it under that name.
    std::string nextName() const { return "lumapip_" + std::to_string(names_.size()); }
    void remember(const std::string& sql, std::string name) { names_.emplace(sql, std::move(name)); }
    /// Forgets one statement (its preparation failed).
    void forget(const std::string& sql) { names_.erase(sql); }
    /// Forgets every statement (a reset connection holds none).
    void clear() { names_.clear(); }

private:
    std::unordered_map<std::string, std::string> names_;
};

}  // namespace server::db
