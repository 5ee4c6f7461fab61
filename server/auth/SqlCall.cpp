/*
 * Runs one parameterised statement through libpq in the constructor and keeps its result for the
 * other methods to read. Without a connection no result is made, so ok() is false, rows() is 0 and
 * error() says why.
 */
#include "server/auth/SqlCall.h"

#include <vector>

namespace server::auth {

SqlCall::SqlCall(PGconn* connection, const char* sql, std::initializer_list<std::string_view> parameters)
    : connection_(connection) {
    if (!connection_) return;
    // The views need not end in a NUL, but libpq reads text parameters as C strings, so each is
    // copied first. `owned` must outlive the PQexecParams call, as `values` points into it.
    std::vector<std::string> owned(parameters.begin(), parameters.end());
    std::vector<const char*> values;
    for (const std::string& value : owned) values.push_back(value.c_str());
    result_.reset(
        PQexecParams(connection_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

bool SqlCall::ok() const {
    if (!result_) return false;
    const ExecStatusType status = PQresultStatus(result_.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

int SqlCall::rows() const { return ok() ? PQntuples(result_.get()) : 0; }

std::string SqlCall::text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }

bool SqlCall::isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) == 1; }

std::string SqlCall::error() const {
    if (!connection_) return "no database connection";
    if (!result_) return PQerrorMessage(connection_);
    // The primary message only: the detail line of some errors repeats the values.
    const char* primary = PQresultErrorField(result_.get(), PG_DIAG_MESSAGE_PRIMARY);
    return primary ? primary : PQresStatus(PQresultStatus(result_.get()));
}

}  // namespace server::auth
