#pragma once
// The record store's version, kept in SQLite's user_version, and the steps that bring an
// older store up to it in place. Version 0 is the store as it first shipped: the three
// level tables alone. Version 1 adds the statistics of finished boards and their replays
// beside them; the level tables and their rows are never touched by an upgrade.

struct sqlite3;

namespace engine {
class Log;
}

class RecordStoreSchema {
public:
    RecordStoreSchema() = delete;

    static constexpr int kVersion = 1;

    /// Bring the store behind `connection` up to kVersion in one transaction, and make sure
    /// the tables of its version are all there (a store that lost one gets it back empty).
    /// A store of a newer version is left alone. False (logged) when it cannot be written.
    static bool upgrade(sqlite3* connection, engine::Log& log);
    /// The store's user_version; -1 when it cannot be read.
    static int version(sqlite3* connection);
};
