#include "data/DataService.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include "data/RecordStoreFile.h"
#include "data/RecordStoreSchema.h"
#include "engine/AssetReader.h"
#include "engine/AtomicFile.h"
#include "state/LimitedMoves.h"
#include "state/NoLimit.h"
#include "state/TImeLimit.h"

namespace fs = std::filesystem;

namespace {

// The tables a store must hold to count as whole: the health check, the in-place rebuild and the
// install from the package are all given this same list.
constexpr std::array<const char*, 3> recordTables = {NoLimit::tableName, TImeLimit::tableName, LimitedMoves::tableName};

// Table names are spliced into SQL text (SQLite cannot bind them), so they must be plain
// identifiers of the game's own record types.
[[maybe_unused]] bool isPlainIdentifier(std::string_view name) {
    // Must come first, since the last line looks at the front character, which an empty view does
    // not have.
    if (name.empty()) return false;
    for (char c : name) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9')) return false;
    }
    // Digits may follow but not lead: "Level2" passes, while "2Level" gets through the loop and is
    // refused here.
    return !(name.front() >= '0' && name.front() <= '9');
}

}  // namespace

// Runs when an entry leaves the statement cache, so clearing the cache is enough to finalize the
// statements in it.
void DataService::StatementDeleter::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

DataService::DataService(std::string DatabaseName, const engine::Paths& paths, const engine::AssetReader& assets,
                         engine::Log& log)
    : log_(log) {
    open(DatabaseName, paths, assets);
    // Built after open, which settles the connection and the upgrade result handed over here. The
    // history is created whatever the outcome, so the connection it receives may be the in-memory
    // one, or null if even that could not be opened.
    history_ = std::make_unique<BoardHistory>(connection_, upgraded_, log_);
}

DataService::~DataService() {
    statements_.clear();  // every statement must be finalized before the close
    if (connection_) sqlite3_close(connection_);
}

// The packaged store is a shipped asset, which on a phone is no file of its own; SQLite
// and the installer want one, so its bytes are put in the cache folder while they are
// needed. Empty (logged) when it cannot be had.
fs::path DataService::unpack(const std::string& name, const engine::Paths& paths, const engine::AssetReader& assets) {
    auto bytes = assets.read(name);
    if (!bytes) return {};
    // The suffix is added to the whole name, so "a.db" is unpacked as "a.db.packaged". The caller
    // removes the copy.
    fs::path copy = paths.temporaryCache / (name + ".packaged");
    std::string error;
    if (!engine::writeFileAtomically(copy, *bytes, &error)) {
        log_.error("Record store: the packaged copy cannot be unpacked to {}: {}", copy.string(), error);
        return {};
    }
    return copy;
}

void DataService::open(const std::string& name, const engine::Paths& paths, const engine::AssetReader& assets) {
    folder_ = paths.persistentData;
    fs::path file = fmt::format("{}/{}", paths.persistentData.string(), name);
    // Unpacked only when a store is to be made or mended, and removed once it is.
    struct Unpacked {
        fs::path file;
        ~Unpacked() {
            std::error_code ec;
            if (!file.empty()) fs::remove(file, ec);
        }
    } packaged;

    std::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        log_.error("Record store {} cannot be reached ({}); progress is not saved in this run", file.string(),
                   ec.message());
        openWithoutTables();
        return;
    }
    if (status.type() == fs::file_type::not_found) {
        log_.info("Database not in Persistent path");
    } else {
        RecordStoreFile::Verdict verdict = RecordStoreFile::check(file, recordTables);
        if (verdict.health == RecordStoreFile::Health::Sound) {
            openOnDisk(file);
            restoreLostRows(name, assets);
            return;
        }
        if (verdict.health == RecordStoreFile::Health::Incomplete) {
            packaged.file = unpack(name, paths, assets);
            if (!packaged.file.empty() && rebuildMissing(file, packaged.file, verdict)) {
                restoreLostRows(name, assets);
                return;
            }
        }
        if (verdict.health == RecordStoreFile::Health::Unreachable) {
            // Locked by another program or out of reach: the player's progress is in there,
            // so the file is left alone and this run plays without saving.
            log_.error("Record store {} cannot be opened ({}); progress is not saved in this run", file.string(),
                       verdict.reason);
            openWithoutTables();
            return;
        }
        std::string error;
        fs::path aside = RecordStoreFile::setAside(file, &error);
        if (aside.empty()) {
            log_.error(
                "Record store {} is damaged ({}) and cannot be set aside ({}); progress is not saved in this run",
                file.string(), verdict.reason, error);
            openWithoutTables();
            return;
        }
        log_.warning("Record store {} is damaged ({}); set aside as {} and replaced by the packaged copy",
                     file.string(), verdict.reason, aside.filename().string());
    }

    if (packaged.file.empty()) packaged.file = unpack(name, paths, assets);
    std::string error;
    if (packaged.file.empty()) {
        log_.error(
            "Record store cannot be copied from the package: the packaged {} cannot be read; progress is not "
            "saved in this run",
            name);
        openWithoutTables();
        return;
    }
    if (!RecordStoreFile::install(packaged.file, file, recordTables, &error)) {
        log_.error("Record store cannot be copied from the package: {}; progress is not saved in this run", error);
        openWithoutTables();
        return;
    }
    openOnDisk(file);
}

// A store that lost a table keeps every row of the others: only the lost table starts
// again from the packaged copy.
bool DataService::rebuildMissing(const fs::path& file, const fs::path& packaged,
                                 const RecordStoreFile::Verdict& verdict) {
    // The complement of the missing tables: with one of the three missing, the other two are
    // listed here and their rows are carried over.
    std::vector<const char*> kept;
    for (const char* table : recordTables) {
        if (std::find(verdict.missingTables.begin(), verdict.missingTables.end(), table) == verdict.missingTables.end())
            kept.push_back(table);
    }
    std::string keptRows;
    std::string error;
    if (!RecordStoreFile::rebuildTables(file, packaged, verdict.missingTables, kept, &keptRows, &error)) {
        log_.warning("Record store {} has {} and cannot be rebuilt in place ({})", file.string(), verdict.reason,
                     error);
        return false;
    }
    log_.warning("Record store {} had {}: rebuilt from the packaged copy; kept {}", file.string(), verdict.reason,
                 keptRows);
    openOnDisk(file);
    return true;
}

// A level row lost from a sound store would never be written again, so that level's stars
// would go nowhere. Each row the packaged copy has and the store lacks is made again from it;
// the rows that are there stay as they are. The package's bytes are read into an attached
// in-memory schema: nothing of it reaches the disk.
void DataService::restoreLostRows(const std::string& name, const engine::AssetReader& assets) {
    if (!onDisk_) return;
    auto bytes = assets.read(name);
    if (!bytes) return;  // the reader says why
    if (!Execute("ATTACH DATABASE ':memory:' AS packaged")) return;
    int made = 0;
    // SQLite owns the copy, so it stays valid for as long as the schema is attached.
    const auto size = static_cast<sqlite3_int64>(bytes->size());
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
    if (copy) std::copy(bytes->begin(), bytes->end(), copy);
    bool done = copy && sqlite3_deserialize(connection_, "packaged", copy, size, size,
                                            SQLITE_DESERIALIZE_READONLY | SQLITE_DESERIALIZE_FREEONCLOSE) == SQLITE_OK;
    if (!done) log_.error("Record store: the packaged copy cannot be read for lost rows: {}", lastError());
    // One commit for every table; a deferred one, as the read-only package cannot be locked.
    done = done && Execute("BEGIN");
    for (const char* table : recordTables) {
        if (!done) break;
        const std::string sql =
            fmt::format(R"(INSERT OR IGNORE INTO main."{0}" ("Key", "Level", "Score", "Star", "Unlock") )"
                        R"(SELECT "Key", "Level", "Score", "Star", "Unlock" FROM packaged."{0}")",
                        table);
        done = Execute(sql.c_str());
        if (done) made += sqlite3_changes(connection_);
    }
    if (done) done = Execute("COMMIT");
    if (!done) {
        sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
        made = 0;
    }
    Execute("DETACH DATABASE packaged");
    if (made > 0) log_.warning("Record store {}: made {} lost level rows again from the packaged copy", name, made);
}

void DataService::openOnDisk(const fs::path& file) {
    if (RecordStoreFile::openExisting(file, &connection_) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the error text,
        // so it is read first and closed after; the pointer is then cleared before the in-memory
        // database takes its place.
        log_.error("Record store {} cannot be opened: {}; progress is not saved in this run", file.string(),
                   sqlite3_errmsg(connection_));
        sqlite3_close(connection_);
        connection_ = nullptr;
        openWithoutTables();
        return;
    }
    onDisk_ = true;
    // The journal mode is set before the upgrade, so the upgrade's own writes already run under
    // it.
    applyJournalSettings();
    upgraded_ = RecordStoreSchema::upgrade(connection_, log_);
}

void DataService::openWithoutTables() {
    // No tables are created here, so preparing a statement for a record table fails and the caller
    // gets an error result, while the connection itself remains usable.
    if (sqlite3_open_v2(":memory:", &connection_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // Only an out-of-memory fails here; every operation then reports a closed store.
        sqlite3_close(connection_);
        connection_ = nullptr;
    }
    onDisk_ = false;
}

// WAL with synchronous=NORMAL: a commit survives a crash or a kill of the game (only a
// power loss can take the last few), at a hundredth of the rollback journal's cost.
void DataService::applyJournalSettings() {
    sqlite3_stmt* statement = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(connection_, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) mode = text;
    }
    sqlite3_finalize(statement);
    if (mode != "wal") {
        log_.warning("Record store stays in journal mode '{}' ({}); saves are slower", mode, lastError());
    }
    // Unlike WAL mode, this setting is not stored in the database file and has to be repeated for
    // each connection.
    Execute("PRAGMA synchronous=NORMAL");
}

bool DataService::Execute(const char* sql) {
    if (!connection_) {
        log_.error("Record store is closed; cannot run {}", sql);
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(connection_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        log_.error("Record store cannot run {}: {}", sql, message ? message : lastError());
        // SQLite allocated the message, so its own free function releases it; a null message is
        // accepted.
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Returns a statement that the cache still owns: callers reset it after use and never finalize it.
// On failure it returns null with the reason in error, and nothing is cached, so the next call
// prepares again.
sqlite3_stmt* DataService::prepared(Operation operation, const char* table, std::string* error) {
    assert(isPlainIdentifier(table) && "a record table name must be a plain identifier: it is spliced into SQL");
    if (!connection_) {
        *error = "the store is closed";
        return nullptr;
    }
    auto key = std::make_pair(operation, std::string(table));
    if (auto found = statements_.find(key); found != statements_.end()) return found->second.get();

    std::string sql;
    switch (operation) {
        case Operation::Insert:
            sql = fmt::format(
                R"(INSERT INTO "{}" ("Key", "Level", "Score", "Star", "Unlock") VALUES (?1, ?2, ?3, ?4, ?5))", table);
            break;
        case Operation::Update:
            sql = fmt::format(
                R"(UPDATE "{}" SET "Level" = ?2, "Score" = ?3, "Star" = ?4, "Unlock" = ?5 WHERE "Key" = ?1)", table);
            break;
        case Operation::Read:
            sql = fmt::format(R"(SELECT "Key", "Level", "Score", "Star", "Unlock" FROM "{}" ORDER BY "Key")", table);
            break;
        case Operation::Delete:
            sql = fmt::format(R"(DELETE FROM "{}" WHERE "Key" = ?1)", table);
            break;
    }
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for a long time and reused.
    if (sqlite3_prepare_v3(connection_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        *error = lastError();
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statements_.emplace(std::move(key), Statement(statement)).first->second.get();
}

// Runs a kept statement that returns no rows, with the record's five fields bound as ?1-?5
// (as many as the statement takes), and makes it ready for its next use.
bool DataService::run(Operation operation, const char* table, const LevelRecord& record, std::string* error) {
    sqlite3_stmt* statement = prepared(operation, table, error);
    if (!statement) return false;
    const int values[] = {record.Key, record.Level, record.Score, record.Star, record.Unlock};
    int parameters = sqlite3_bind_parameter_count(statement);
    // Parameters count from 1 and the array from 0. Insert and update take five values; delete
    // takes one, so only Key is bound and the other fields are ignored. The array order must match
    // ?1 to ?5 in the SQL.
    for (int i = 0; i < parameters && i < 5; ++i) sqlite3_bind_int(statement, i + 1, values[i]);
    int code = sqlite3_step(statement);
    if (code != SQLITE_DONE) *error = lastError();  // before the reset
    // A statement that is not reset cannot take new bindings, so this also happens after a failed
    // step.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return code == SQLITE_DONE;
}

bool DataService::insertRow(const char* table, const LevelRecord& record) {
    std::string error;
    if (!run(Operation::Insert, table, record, &error)) {
        log_.error("Record store cannot insert Key={} into {}: {}", record.Key, table, error);
        return false;
    }
    return true;
}

std::optional<int> DataService::updateRow(const char* table, const LevelRecord& record) {
    std::string error;
    if (!run(Operation::Update, table, record, &error)) {
        log_.error("Record store cannot update Key={} in {}: {}", record.Key, table, error);
        return std::nullopt;
    }
    // Counts the rows the update matched, so 0 means that no row has this key, while an empty
    // result means the statement failed. It must be read before another write on this connection
    // changes the count.
    return sqlite3_changes(connection_);
}

std::optional<std::vector<LevelRecord>> DataService::readRows(const char* table) {
    std::string error;
    sqlite3_stmt* statement = prepared(Operation::Read, table, &error);
    if (!statement) {
        log_.error("Record store cannot read {}: {}", table, error);
        return std::nullopt;
    }
    std::vector<LevelRecord> rows;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        LevelRecord row;
        // Column numbers follow the order of the SELECT list in prepared, so the two must change
        // together. A NULL column reads as 0.
        row.Key = sqlite3_column_int(statement, 0);
        row.Level = sqlite3_column_int(statement, 1);
        row.Score = sqlite3_column_int(statement, 2);
        row.Star = sqlite3_column_int(statement, 3);
        row.Unlock = sqlite3_column_int(statement, 4);
        rows.push_back(row);
    }
    // Rows gathered before an error are dropped, so a caller never mistakes part of a table for
    // the whole; an empty table still returns an empty list.
    if (code != SQLITE_DONE) {
        log_.error("Record store cannot read {}: {}", table, lastError());
        sqlite3_reset(statement);
        return std::nullopt;
    }
    sqlite3_reset(statement);
    return rows;
}

bool DataService::deleteRow(const char* table, int key) {
    std::string error;
    LevelRecord keyOnly;
    keyOnly.Key = key;
    if (!run(Operation::Delete, table, keyOnly, &error)) {
        log_.error("Record store cannot delete Key={} from {}: {}", key, table, error);
        return false;
    }
    // Deleting a key that has no row also counts as success, because the statement runs to its end
    // without an error.
    return true;
}

namespace {

// Less room than this and a write of the store (a page or two of the journal) cannot be made.
constexpr std::uintmax_t kRoomForAWrite = 64 * 1024;

bool deviceHasRoom(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    return ec || space.available >= kRoomForAWrite;
}

}  // namespace

bool DataService::writeOrWait(std::string what, std::function<bool()> write) {
    if (!waiting_.empty() && !saveWaiting()) {
        log_.warning("Record store: {} waits for room on the device behind {} other writes", what, waiting_.size());
        waiting_.push_back({std::move(what), std::move(write)});
        return false;
    }
    if (write()) return true;
    if (deviceHasRoom(folder_)) return false;  // not for want of room: the write said why
    log_.warning("Record store: the device has no room left; {} is kept in memory and written once there is room",
                 what);
    waiting_.push_back({std::move(what), std::move(write)});
    return false;
}

bool DataService::saveWaiting() {
    while (!waiting_.empty()) {
        // Tried only once there is room again: each failed try would say so in the log.
        if (!deviceHasRoom(folder_)) return false;
        WaitingWrite next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.write()) {
            log_.info("Record store: {} is written now", next.what);
        } else if (!deviceHasRoom(folder_)) {
            waiting_.push_front(std::move(next));
            return false;
        } else {
            log_.error("Record store: {} cannot be written, with room on the device (see above); it is dropped",
                       next.what);
        }
    }
    return true;
}

std::string DataService::lastError() const { return connection_ ? sqlite3_errmsg(connection_) : "no connection"; }
