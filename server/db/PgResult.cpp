#include "server/db/PgResult.h"

#include <stdexcept>

#include "server/db/DatabaseUnavailable.h"
#include "server/db/PreparedStatements.h"
#include "server/db/StatementFailed.h"

namespace server::db {

PgResult checked(PGconn* connection, PgResult result) {
    auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    // The primary message only: the detail line of some errors repeats a row's values (a
    // duplicate key's, say), and messages end up in the log.
    const char* primary = result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary ? primary : PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (PQstatus(connection) != CONNECTION_OK) throw DatabaseUnavailable(message);
    // A server shutting down or a backend killed answers an error first, then drops the line.
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state ? state : "";
    if (sqlState.starts_with("57P") || sqlState.starts_with("08")) throw DatabaseUnavailable(message);
    throw StatementFailed(message, sqlState);
}

namespace {

// The name `sql` is prepared under on the connection, preparing it the first time; null when
// the connection keeps no prepared statements (one made outside the pool) or has no room.
const std::string* preparedName(PGconn* connection, const std::string& sql, int parameterCount) {
    PreparedStatements* statements = PreparedStatements::of(connection);
    if (!statements) return nullptr;
    if (const std::string* name = statements->nameOf(sql)) return name;
    if (!statements->hasRoom()) return nullptr;
    std::string name = statements->nextName();
    // A failed prepare throws before anything is remembered, so the next call tries again under
    // the same name, which comes from the count of names kept.
    checked(connection, PgResult(PQprepare(connection, name.c_str(), sql.c_str(), parameterCount, nullptr)));
    statements->remember(sql, std::move(name));
    return statements->nameOf(sql);
}

}  // namespace

PgParameters::PgParameters(const std::vector<std::optional<std::string>>& parameters, const std::vector<bool>& binary) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        values.push_back(parameters[i] ? parameters[i]->data() : nullptr);
        lengths.push_back(parameters[i] ? static_cast<int>(parameters[i]->size()) : 0);
        formats.push_back(i < binary.size() && binary[i] ? 1 : 0);
    }
}

PgResult execute(PGconn* connection, const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                 const std::vector<bool>& binary) {
    const PgParameters given(parameters, binary);
    const int count = given.count();
    if (const std::string* name = preparedName(connection, sql, count))
        return checked(connection, PgResult(PQexecPrepared(connection, name->c_str(), count, given.values.data(),
                                                           given.lengths.data(), given.formats.data(), 0)));
    return checked(connection, PgResult(PQexecParams(connection, sql.c_str(), count, nullptr, given.values.data(),
                                                     given.lengths.data(), given.formats.data(), 0)));
}

PgResult executeScript(PGconn* connection, const std::string& sql) {
    // PQexec stops at the first statement that fails and returns only the last result; without
    // transaction commands in the text, the statements take effect or are undone together.
    return checked(connection, PgResult(PQexec(connection, sql.c_str())));
}

// An empty text and NULL both come out as ""; isNull() tells them apart.
std::string field(const PgResult& result, int row, int column) {
    if (PQgetisnull(result.get(), row, column)) return {};
    return std::string(PQgetvalue(result.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
}

bool isNull(const PgResult& result, int row, int column) { return PQgetisnull(result.get(), row, column) != 0; }

}  // namespace server::db
