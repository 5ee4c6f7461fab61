#pragma once
// One parameterised statement on a lent connection, its result freed with the object. The
// sign-in service's queries all go through this, so that no value is ever spliced into SQL.

#include <libpq-fe.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace server::auth {

class SqlCall {
public:
    /// Runs `sql` with the text parameters ($1, $2, ...) on `connection`, which stays the caller's.
    SqlCall(PGconn* connection, const char* sql, std::initializer_list<std::string_view> parameters = {});

    /// Whether the statement ran (a command, or a query with its rows).
    bool ok() const;
    int rows() const;
    std::string text(int row, int column) const;
    bool isNull(int row, int column) const;
    /// The server's message when it did not run; never holds parameter values.
    std::string error() const;

private:
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    PGconn* connection_;
    std::unique_ptr<PGresult, Clear> result_;
};

}  // namespace server::auth
