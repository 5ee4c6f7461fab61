#pragma once
// The record store's file on disk, before a connection is kept: whether a file is a sound
// record store, setting a damaged one aside, and putting the packaged copy in its place
// so that a crash or a kill at any instant leaves either no file or a whole one.
// Any thread, but one caller per file at a time.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct sqlite3;

class RecordStoreFile {
public:
    RecordStoreFile() = delete;

    enum class Health {
        Sound,        ///< a database that passes the quick check and holds every table
        Incomplete,   ///< passes the quick check, holds some of the tables and lacks the others
        Damaged,      ///< not a database, failing the quick check, or holding none of the tables
        Unreachable,  ///< could not be read for another reason (locked, no access): not its fault
    };
    struct Verdict {
        Health health = Health::Unreachable;
        std::string reason;                      ///< empty when sound
        std::vector<std::string> missingTables;  ///< the tables an incomplete store lacks
    };

    /// Open an existing file for reading and writing, never creating one. The connection is
    /// the caller's to close, also on failure (SQLite hands one out either way).
    static int openExisting(const std::filesystem::path& file, sqlite3** connection);
    /// Judge the database behind an open connection; `tables` are the names it must hold.
    static Verdict inspect(sqlite3* connection, std::span<const char* const> tables);
    /// Judge an existing file without changing it: a read-write connection would copy a
    /// WAL into a damaged file on closing and delete it. Only when a read-only look cannot
    /// tell (a hot journal to roll back first) does a read-write connection look again.
    static Verdict check(const std::filesystem::path& file, std::span<const char* const> tables);

    /// Rename a damaged file, with its WAL and shared-memory files, to
    /// "<name>.corrupt-<UTC time>" beside it. The new path, or empty with *error set.
    static std::filesystem::path setAside(const std::filesystem::path& file, std::string* error);

    /// Add the `missing` tables to the store at `file`, each with the packaged copy's
    /// definition and rows, in one transaction: the other tables and their rows stay as they
    /// are. *kept says how many rows each of the `kept` tables holds. False with *error set
    /// (and `file` unchanged) when the packaged copy lacks a table or `file` cannot be written.
    static bool rebuildTables(const std::filesystem::path& file, const std::filesystem::path& packaged,
                              std::span<const std::string> missing, std::span<const char* const> kept,
                              std::string* keptRows, std::string* error);

    /// Copy the packaged store to `file` after checking that it is sound: the bytes go to a
    /// temporary name and are renamed over `file` once flushed. Journals left beside `file`
    /// by an earlier database are removed first, so they cannot be replayed into the copy.
    /// False with *error set when the packaged file is missing, unreadable or damaged.
    static bool install(const std::filesystem::path& packaged, const std::filesystem::path& file,
                        std::span<const char* const> tables, std::string* error);
};
