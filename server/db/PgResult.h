#pragma once
// A libpq result owned by one object, and the checks every query makes of it.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server::db {

struct PgResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

/// A statement's parameters as libpq takes them: pointers into `parameters` (which must outlive
/// this), their lengths and formats.
struct PgParameters {
    PgParameters(const std::vector<std::optional<std::string>>& parameters, const std::vector<bool>& binary);
    int count() const { return static_cast<int>(values.size()); }

    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

/// Runs one statement with text parameters (nullopt is SQL NULL; binary when `binary` is set
/// for that position). The first time a connection runs a statement it prepares it, and runs
/// it by name after that. Throws DatabaseUnavailable when the connection is gone and
/// StatementFailed (with its SQLSTATE) for any other failure. The caller's thread; one connection at a time.
PgResult execute(PGconn* connection, const std::string& sql,
                 const std::vector<std::optional<std::string>>& parameters = {}, const std::vector<bool>& binary = {});
/// The result when its statement ran (or `result` is null and the connection says why);
/// otherwise throws as execute() does.
PgResult checked(PGconn* connection, PgResult result);
/// Runs several statements in one text, unprepared and without parameters (a schema). Throws
/// as execute() does.
PgResult executeScript(PGconn* connection, const std::string& sql);

/// The text of a field, "" for NULL.
std::string field(const PgResult& result, int row, int column);
bool isNull(const PgResult& result, int row, int column);

}  // namespace server::db
