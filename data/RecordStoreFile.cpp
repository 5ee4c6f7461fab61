/*
 * Judges, sets aside, repairs and installs SQLite database files. The judging is shared: the same
 * inspection runs on a file on disk and, before an install writes anything, on the packaged bytes
 * held in memory. Its verdict steers the rest, telling wrong bytes from a file out of reach and
 * from one that lacks only some tables, whose names then drive the rebuild. Setting aside frees
 * the file's name, with its companions, for a fresh install. No state is kept between calls, and
 * failures come back as a verdict, false or an empty path.
 */
#include "data/RecordStoreFile.h"

#include <chrono>
#include <ctime>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include "engine/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

// The shipped store is a few hundred kilobytes of level rows.
constexpr std::uint64_t kMaxPackagedBytes = 64 << 20;

// The files SQLite keeps beside a database while it works on it. A hot journal left by
// one database would be replayed into any other file that later takes its name.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

// Appends to the whole name instead of swapping the extension: "LumoDb.db" with "-wal" gives
// "LumoDb.db-wal", the name SQLite itself looks for.
fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    return fs::path(file.string() + std::string(suffix));
}

// Errors that say the bytes themselves are wrong, as opposed to the file being out of
// reach for now; only the first kind may cost the player the file.
bool isDamage(int code) {
    // Extended codes keep the primary one in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Call it before the connection is closed or used again, since SQLite's message describes the
// latest call only.
RecordStoreFile::Verdict verdictFromError(sqlite3* connection, int code) {
    return {isDamage(code) ? RecordStoreFile::Health::Damaged : RecordStoreFile::Health::Unreachable,
            sqlite3_errmsg(connection)};
}

// Owns one prepared statement for a scope. When preparing fails the statement stays null and
// code() holds the reason. It must end before its connection is closed, because sqlite3_close
// refuses while a statement is still open.
class Query {
public:
    Query(sqlite3* connection, const char* sql) {
        code_ = sqlite3_prepare_v2(connection, sql, -1, &statement_, nullptr);
    }
    ~Query() { sqlite3_finalize(statement_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    int code() const { return code_; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
};

// Makes renames in the folder survive a power loss. Best effort: a folder that cannot be opened is
// skipped silently.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Temporaries of a copy that a kill interrupted; nothing else writes under these names.
void removeInterruptedCopies(const fs::path& file) {
    std::error_code ec;
    // For "LumoDb.db" the prefix is ".LumoDb.db.tmp-", so the store and its companions never
    // match.
    std::string prefix = "." + file.filename().string() + ".tmp-";
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with(prefix)) fs::remove(entry.path(), ec);
    }
}

}  // namespace

// Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. The caller
// closes the connection, after a failed open too.
int RecordStoreFile::openExisting(const fs::path& file, sqlite3** connection) {
    return sqlite3_open_v2(file.c_str(), connection, SQLITE_OPEN_READWRITE, nullptr);
}

RecordStoreFile::Verdict RecordStoreFile::inspect(sqlite3* connection, std::span<const char* const> tables) {
    {
        Query check(connection, "PRAGMA quick_check");
        if (check.code() != SQLITE_OK) return verdictFromError(connection, check.code());
        // A sound file answers one row, "ok"; a damaged one a row per fault found.
        std::string answer;
        int step;
        // Keeps the first three faults but steps on to the end, so that the last code tells a
        // finished check from one that broke off.
        for (int rows = 0; (step = sqlite3_step(check.get())) == SQLITE_ROW;) {
            if (++rows > 3) continue;
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
            answer += (answer.empty() ? "" : "; ") + std::string(text ? text : "");
        }
        if (step != SQLITE_DONE) return verdictFromError(connection, step);
        if (answer != "ok") return {Health::Damaged, "quick check: " + answer};
    }
    Query lookup(connection, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    if (lookup.code() != SQLITE_OK) return verdictFromError(connection, lookup.code());
    std::vector<std::string> missing;
    for (const char* table : tables) {
        // One statement serves every name; it has to be reset before a new value can be bound.
        sqlite3_reset(lookup.get());
        sqlite3_bind_text(lookup.get(), 1, table, -1, SQLITE_STATIC);
        int step = sqlite3_step(lookup.get());
        if (step == SQLITE_DONE) missing.emplace_back(table);
        if (step != SQLITE_DONE && step != SQLITE_ROW) return verdictFromError(connection, step);
    }
    // Tested before the comparison of sizes below: with no tables asked for, 0 == 0 would read as
    // Damaged. Of three tables, one or two missing give Incomplete, all three Damaged.
    if (missing.empty()) return {Health::Sound, {}, {}};
    std::string reason = fmt::format("no table {}", fmt::join(missing, ", no table "));
    // With none of the tables there is nothing of the player's to keep.
    if (missing.size() == tables.size()) return {Health::Damaged, std::move(reason), {}};
    return {Health::Incomplete, std::move(reason), std::move(missing)};
}

RecordStoreFile::Verdict RecordStoreFile::check(const fs::path& file, std::span<const char* const> tables) {
    // SQLite's own open would wait for ever on a FIFO put in the store's place.
    std::string notRegular;
    const int probe = engine::openRegularFile(file, O_RDONLY, 0, &notRegular);
    // Other failures of the probe fall through, so that SQLite's own code decides between damaged
    // and unreachable.
    if (probe < 0 && errno == EINVAL) return {Health::Damaged, notRegular, {}};
    if (probe >= 0) ::close(probe);
    auto look = [&](int flags) {
        sqlite3* connection = nullptr;
        int code = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
        Verdict verdict = code == SQLITE_OK ? inspect(connection, tables) : verdictFromError(connection, code);
        sqlite3_close(connection);
        return verdict;
    };
    // Looks read-only first. That can fail on a sound file whose hot journal must be rolled back,
    // which needs write access, so an unreachable verdict gets a second look with it.
    Verdict verdict = look(SQLITE_OPEN_READONLY);
    if (verdict.health == Health::Unreachable) verdict = look(SQLITE_OPEN_READWRITE);
    return verdict;
}

fs::path RecordStoreFile::setAside(const fs::path& file, std::string* error) {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(now));
    fs::path aside = withSuffix(file, ".corrupt-" + stamp);
    std::error_code ec;
    // A rename would replace an existing file, so a second one set aside within the same second
    // gets "-2", the next "-3".
    for (int n = 2; fs::exists(aside, ec); ++n) aside = withSuffix(file, fmt::format(".corrupt-{}-{}", stamp, n));

    // The database moves first: if this fails, its companions are still beside it and nothing has
    // changed.
    fs::rename(file, aside, ec);
    if (ec) {
        if (error) *error = fmt::format("cannot rename {}: {}", file.string(), ec.message());
        return {};
    }
    for (const char* suffix : companionSuffixes) {
        fs::path companion = withSuffix(file, suffix);
        if (!fs::exists(companion, ec)) continue;
        // Named after the new path, so SQLite still finds them when the file set aside is opened.
        fs::rename(companion, withSuffix(aside, suffix), ec);
        // A companion that cannot be moved must still not meet the replacement.
        if (ec) fs::remove(companion, ec);
    }
    syncFolder(file.parent_path());
    return aside;
}

// Creates and fills the missing tables in one transaction, so they arrive together or not at all.
// The tables in `kept` are only counted, for the report.
bool RecordStoreFile::rebuildTables(const fs::path& file, const fs::path& packaged,
                                    std::span<const std::string> missing, std::span<const char* const> kept,
                                    std::string* keptRows, std::string* error) {
    sqlite3* connection = nullptr;
    std::string failure;
    auto exec = [&](const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        failure = message ? message : sqlite3_errmsg(connection);
        sqlite3_free(message);
        return false;
    };
    bool done = openExisting(file, &connection) == SQLITE_OK;
    if (!done) failure = sqlite3_errmsg(connection);
    bool attached = false;
    if (done) {
        // Attached before BEGIN, as SQLite refuses ATTACH inside a transaction. Binding the path
        // spares quoting it.
        Query attach(connection, "ATTACH DATABASE ?1 AS packaged");
        done = attach.code() == SQLITE_OK;
        if (done) {
            sqlite3_bind_text(attach.get(), 1, packaged.c_str(), -1, SQLITE_TRANSIENT);
            done = sqlite3_step(attach.get()) == SQLITE_DONE;
        }
        if (!done) failure = sqlite3_errmsg(connection);
        attached = done;
    }
    // IMMEDIATE takes the write lock now, so a file held by another writer fails here, before any
    // table is made.
    done = done && exec("BEGIN IMMEDIATE");
    for (const std::string& table : missing) {
        if (!done) break;
        // The table names are the game's own record types; the definition is the package's.
        Query definition(connection, "SELECT sql FROM packaged.sqlite_schema WHERE type = 'table' AND name = ?1");
        sqlite3_bind_text(definition.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (definition.code() != SQLITE_OK || sqlite3_step(definition.get()) != SQLITE_ROW) {
            failure = fmt::format("the packaged copy has no table {}", table);
            done = false;
            break;
        }
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(definition.get(), 0));
        // The stored CREATE TABLE text names no database, so it creates the table in main; sharing
        // that definition, both sides of SELECT * have the same column order.
        done =
            exec(sql ? sql : "") && exec(fmt::format(R"(INSERT INTO main."{0}" SELECT * FROM packaged."{0}")", table));
    }
    done = done && exec("COMMIT");
    if (!done) {
        // ROLLBACK goes through exec, which overwrites `failure` if it fails too, as it does when
        // BEGIN never succeeded. The copy keeps the first reason.
        const std::string why = failure;
        exec("ROLLBACK");
        failure = why;
    }
    std::vector<std::string> counts;
    for (const char* table : kept) {
        if (!done) break;
        Query count(connection, fmt::format(R"(SELECT count(*) FROM main."{}")", table).c_str());
        // The tables are committed by now, so a count that fails is left out of the report without
        // failing the rebuild.
        if (count.code() == SQLITE_OK && sqlite3_step(count.get()) == SQLITE_ROW) {
            counts.push_back(fmt::format("{} rows of {}", sqlite3_column_int(count.get(), 0), table));
        }
    }
    if (attached) exec("DETACH DATABASE packaged");
    sqlite3_close(connection);
    if (!done) {
        if (error) *error = failure;
        return false;
    }
    if (keptRows) *keptRows = fmt::format("{}", fmt::join(counts, ", "));
    return true;
}

// Deletes the companions of whatever has the name now, so a file worth keeping goes through
// setAside first.
bool RecordStoreFile::install(const fs::path& packaged, const fs::path& file, std::span<const char* const> tables,
                              std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    std::string readError;
    auto bytes = engine::readFile(packaged, kMaxPackagedBytes, &readError);
    if (!bytes) return fail(readError);

    // Check the bytes in memory before any of them reach the data folder.
    {
        sqlite3* memory = nullptr;
        int code = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr);
        if (code == SQLITE_OK) {
            // SQLite reads the vector's buffer in place and does not own it, so `bytes` must stay
            // unchanged until the connection is closed.
            code = sqlite3_deserialize(memory, "main", bytes->data(), static_cast<sqlite3_int64>(bytes->size()),
                                       static_cast<sqlite3_int64>(bytes->size()), SQLITE_DESERIALIZE_READONLY);
        }
        Verdict verdict = code == SQLITE_OK ? inspect(memory, tables) : verdictFromError(memory, code);
        sqlite3_close(memory);
        // Incomplete is refused as well: the package is the source that lost tables are rebuilt
        // from.
        if (verdict.health != Health::Sound) {
            return fail(
                fmt::format("the packaged {} is not a sound record store: {}", packaged.string(), verdict.reason));
        }
    }

    std::error_code ec;
    // Done before the write, so that an interruption cannot leave the new file beside an old
    // journal.
    for (const char* suffix : companionSuffixes) fs::remove(withSuffix(file, suffix), ec);
    removeInterruptedCopies(file);
    std::string writeError;
    if (!engine::writeFileAtomically(file, std::span<const std::uint8_t>(*bytes), &writeError)) return fail(writeError);
    return true;
}
