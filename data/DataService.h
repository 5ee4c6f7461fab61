#pragma once
// The local record store: the SQLite file "LumoDb.db" in the data folder, with one table
// of level records per game mode. The first use copies the packaged file from the
// streaming-assets folder; a copy in the data folder that lost a table gets that table
// back from the packaged one and keeps the others' rows, and a lost level row is made again
// from the packaged one the same way; one that is not a sound record
// store is set aside and replaced, so the game always starts with something it can play on.
//
// When no sound store can be had at all (the packaged file is missing or broken too, or
// the data folder's file is held by another program), the service keeps a store without
// tables for this run: every read fails and every write is logged, and nothing on disk
// is touched.
//
// Every failure is logged here with SQLite's reason and answered with a safe result
// (false, nullopt); nothing throws. Main thread only.

#include <concepts>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/BoardHistory.h"
#include "data/RecordStoreFile.h"
#include "engine/AssetReader.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "state/LevelRecord.h"

struct sqlite3;
struct sqlite3_stmt;

/// A level record type with a table of its own in the store (NoLimit, TImeLimit, LimitedMoves).
template <class T>
concept StoredLevelRecord = std::is_base_of_v<LevelRecord, T> && requires {
    { T::tableName } -> std::convertible_to<const char*>;
};

class DataService {
public:
    /// Prepare and open the store named `DatabaseName` in `paths.persistentData`, copying
    /// the packaged one, the shipped asset of that name, when needed. `log` must outlive the
    /// service. Blocks while the packaged file is copied (a few kilobytes).
    DataService(std::string DatabaseName, const engine::Paths& paths, const engine::AssetReader& assets,
                engine::Log& log);
    /// Closes the connection; a last WAL checkpoint runs then.
    ~DataService();
    DataService(const DataService&) = delete;
    DataService& operator=(const DataService&) = delete;

    /// Insert the record as a new row of T's table, all five columns. False (logged) when
    /// the row exists already or the table cannot be written.
    template <StoredLevelRecord T>
    bool SaveRecord(const T& record) {
        return insertRow(T::tableName, record);
    }
    /// Set Level, Score, Star and Unlock of the row whose Key is the record's. The number
    /// of rows changed (0 when no row has that Key); nullopt (logged) on failure.
    template <StoredLevelRecord T>
    std::optional<int> UpdateRecord(const T& record) {
        return updateRow(T::tableName, record);
    }
    /// Every row of T's table, ordered by Key, as new records owned by the caller;
    /// nullopt (logged) when the table cannot be read.
    template <StoredLevelRecord T>
    std::optional<std::vector<std::shared_ptr<T>>> GetRecords() {
        auto rows = readRows(T::tableName);
        if (!rows) return std::nullopt;
        std::vector<std::shared_ptr<T>> records;
        records.reserve(rows->size());
        for (const LevelRecord& row : *rows) {
            auto record = std::make_shared<T>();
            static_cast<LevelRecord&>(*record) = row;
            records.push_back(std::move(record));
        }
        return records;
    }
    /// Delete the row of T's table whose Key is `key`; true also when there was none.
    template <StoredLevelRecord T>
    bool DeleteRecordByKey(int key) {
        return deleteRow(T::tableName, key);
    }
    /// Delete the row that the record's Key designates, in the table of its type.
    template <StoredLevelRecord T>
    bool DeleteRecord(const T& record) {
        return deleteRow(T::tableName, record.Key);
    }
    /// Run fixed SQL written in the game's code (a PRAGMA, say); never text from outside.
    bool Execute(const char* sql);

    /// Run a write of the player's progress. When it fails because the device has no room
    /// left, it waits in memory, behind any write already waiting, and runs again once there
    /// is room (saveWaiting); a write that comes while others wait goes behind them, so the
    /// writes reach the disk in the order they were made. True only when it is on the disk.
    bool writeOrWait(std::string what, std::function<bool()> write);
    /// Run the waiting writes in order while the device has room; true when none is left.
    bool saveWaiting();
    /// Whether writes wait for room on the device.
    bool waitingForRoom() const { return !waiting_.empty(); }

    /// The finished boards' statistics and replays, in the same file and connection.
    BoardHistory& history() { return *history_; }

    /// Whether the store is the file in the data folder (false for a store without tables).
    bool isOnDisk() const { return onDisk_; }
    /// The open connection, owned by the service; for benchmarks and diagnostics.
    sqlite3* connection() const { return connection_; }

private:
    enum class Operation { Insert, Update, Read, Delete };
    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

    void open(const std::string& name, const engine::Paths& paths, const engine::AssetReader& assets);
    std::filesystem::path unpack(const std::string& name, const engine::Paths& paths,
                                 const engine::AssetReader& assets);
    bool rebuildMissing(const std::filesystem::path& file, const std::filesystem::path& packaged,
                        const RecordStoreFile::Verdict& verdict);
    void openOnDisk(const std::filesystem::path& file);
    void restoreLostRows(const std::string& name, const engine::AssetReader& assets);
    void openWithoutTables();
    void applyJournalSettings();
    // The kept statement, prepared on first use; nullptr with the reason in *error.
    sqlite3_stmt* prepared(Operation operation, const char* table, std::string* error);
    bool run(Operation operation, const char* table, const LevelRecord& record, std::string* error);
    bool insertRow(const char* table, const LevelRecord& record);
    std::optional<int> updateRow(const char* table, const LevelRecord& record);
    std::optional<std::vector<LevelRecord>> readRows(const char* table);
    bool deleteRow(const char* table, int key);
    std::string lastError() const;

    engine::Log& log_;
    sqlite3* connection_ = nullptr;
    bool onDisk_ = false;
    bool upgraded_ = false;  // the statistics and replay tables are there
    std::unique_ptr<BoardHistory> history_;
    struct WaitingWrite {
        std::string what;
        std::function<bool()> write;
    };
    std::deque<WaitingWrite> waiting_;
    std::filesystem::path folder_;
    // The statements are kept prepared: a won level's update is the hot path, and the
    // table names are the record types' own constants, so the set stays small.
    std::map<std::pair<Operation, std::string>, Statement> statements_;
};
