#include "server/db/Migrations.h"

#include <stdexcept>

#include "server/db/DatabaseUnavailable.h"
#include "server/db/PgResult.h"

namespace server::db {

namespace {

// The migrations' advisory lock, shared by every component: one migrating start at a time.
constexpr const char* kMigrationLock = "7370616";

int recordedVersion(PGconn* connection, const std::string& component) {
    auto table = execute(connection, "SELECT to_regclass('schema_versions') IS NOT NULL");
    if (field(table, 0, 0) != "t") return 0;
    auto row = execute(connection, "SELECT version FROM schema_versions WHERE component = $1", {component});
    return PQntuples(row.get()) == 0 ? 0 : std::stoi(field(row, 0, 0));
}

}  // namespace

int migrate(PGconn* connection, const std::string& component, const std::vector<Migration>& migrations) {
    if (migrations.empty() || recordedVersion(connection, component) >= migrations.back().version) return 0;
    execute(connection, std::string("SELECT pg_advisory_lock(") + kMigrationLock + ")");
    struct Unlock {
        PGconn* connection;
        ~Unlock() {
            if (PQstatus(connection) != CONNECTION_OK) return;
            PQclear(PQexec(connection, "RESET lock_timeout; RESET client_min_messages"));
            PQclear(PQexec(connection, (std::string("SELECT pg_advisory_unlock(") + kMigrationLock + ")").c_str()));
        }
    } unlock{connection};
    // A step that waits for a lock would hold up every write queued behind it: it gives up
    // instead, and the start fails naming it, to be tried again.
    executeScript(connection, "SET lock_timeout = '5s'; SET client_min_messages = warning");
    executeScript(connection,
                  "CREATE TABLE IF NOT EXISTS schema_versions (component text PRIMARY KEY, version integer NOT NULL)");
    const int found = recordedVersion(connection, component);  // another start may have run them meanwhile
    int ran = 0;
    for (const auto& migration : migrations) {
        if (migration.version <= found) continue;
        for (const auto& step : migration.steps) {
            try {
                executeScript(connection, step);
            } catch (const DatabaseUnavailable&) {
                throw;
            } catch (const std::exception& failure) {
                throw std::runtime_error(component + " migration " + std::to_string(migration.version) + " (" +
                                         migration.name + ") failed: " + failure.what());
            }
        }
        execute(connection,
                "INSERT INTO schema_versions (component, version) VALUES ($1, $2) "
                "ON CONFLICT (component) DO UPDATE SET version = EXCLUDED.version",
                {component, std::to_string(migration.version)});
        ++ran;
    }
    return ran;
}

}  // namespace server::db
