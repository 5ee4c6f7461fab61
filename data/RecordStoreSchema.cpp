#include "data/RecordStoreSchema.h"

#include <string>

#include <sqlite3.h>

#include "engine/Log.h"

namespace {

// Statistics, one row per mode and board: Level 1-10 for a level's board, 0 for the mode's
// daily boards. Best and fewest are NULL until a board of the row is won.
constexpr const char* kVersion1 = R"(
CREATE TABLE IF NOT EXISTS "BoardStats" (
    "Mode"          TEXT    NOT NULL,
    "Level"         INTEGER NOT NULL,
    "Played"        INTEGER NOT NULL DEFAULT 0,
    "Won"           INTEGER NOT NULL DEFAULT 0,
    "Lost"          INTEGER NOT NULL DEFAULT 0,
    "BestScore"     INTEGER,
    "LastScore"     INTEGER NOT NULL DEFAULT 0,
    "BestSeconds"   REAL,
    "FewestPresses" INTEGER,
    "Streak"        INTEGER NOT NULL DEFAULT 0,
    "BestStreak"    INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY ("Mode", "Level")
);
CREATE TABLE IF NOT EXISTS "Replays" (
    "Id"         INTEGER PRIMARY KEY AUTOINCREMENT,
    "Mode"       TEXT    NOT NULL,
    "Level"      INTEGER NOT NULL,
    "DailyDate"  TEXT    NOT NULL DEFAULT '',
    "Won"        INTEGER NOT NULL,
    "Score"      INTEGER NOT NULL,
    "Stars"      INTEGER NOT NULL,
    "Seconds"    REAL    NOT NULL,
    "TimerValue" REAL    NOT NULL,
    "NoOfMoves"  INTEGER NOT NULL,
    "Deal"       TEXT    NOT NULL,
    "Presses"    TEXT    NOT NULL,
    "FinishedAt" TEXT    NOT NULL
);
)";

bool exec(sqlite3* connection, const std::string& sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    *error = message ? message : sqlite3_errmsg(connection);
    sqlite3_free(message);
    return false;
}

}  // namespace

int RecordStoreSchema::version(sqlite3* connection) {
    sqlite3_stmt* statement = nullptr;
    int found = -1;
    if (sqlite3_prepare_v2(connection, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        found = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return found;
}

bool RecordStoreSchema::upgrade(sqlite3* connection, engine::Log& log) {
    const int from = version(connection);
    if (from < 0) {
        log.error("Record store: its version cannot be read ({}); statistics and replays are not kept",
                  sqlite3_errmsg(connection));
        return false;
    }
    if (from > kVersion) {
        // A newer game wrote it: its tables are its own, and this game reads what it knows.
        log.warning("Record store is of version {}, newer than this game's {}: left as it is", from, kVersion);
        return true;
    }
    std::string error;
    // One transaction: a crash during the upgrade leaves the old store, which upgrades on the next start.
    const std::string steps =
        std::string("BEGIN IMMEDIATE;") + kVersion1 + "PRAGMA user_version = " + std::to_string(kVersion) + ";COMMIT;";
    if (!exec(connection, steps, &error)) {
        std::string ignored;
        exec(connection, "ROLLBACK", &ignored);
        log.error("Record store cannot be upgraded from version {} to {}: {}; statistics and replays are not kept",
                  from, kVersion, error);
        return false;
    }
    if (from < kVersion) log.info("Record store upgraded from version {} to {}", from, kVersion);
    return true;
}
