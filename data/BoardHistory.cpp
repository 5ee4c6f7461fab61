/*
 * Keeps finished boards in two SQLite tables, one with a running statistics row per mode and level
 * and one with a row per replay, and reads them back. Both ways of writing go through
 * inTransaction, which runs writeStats if asked, then writeReplay, and rolls back at the first
 * failure. The helpers pass SQLite's message up through an error string, and the caller at the top
 * logs it. Columns are matched by position: reading counts from 0, binding from 1, and both must
 * follow the order in the SQL text.
 */
#include "data/BoardHistory.h"

// Index
//   statements
//   writing a finished board
//   reading

#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "data/ReplayJson.h"
#include "engine/Log.h"

// ---------------------------------------------------------------- statements

namespace {

// Lets unique_ptr finalize a statement on whichever path a method returns, so the early returns
// below need no cleanup.
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// A null result means failure, with SQLite's message in *error. The caller must test it before
// binding or stepping.
Statement prepare(sqlite3* connection, const char* sql, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(connection);
        // After a failed prepare the pointer is null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        return nullptr;
    }
    return Statement(statement);
}

bool exec(sqlite3* connection, const char* sql, std::string* error) {
    if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    *error = sqlite3_errmsg(connection);
    return false;
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call. writeReplay depends on this, as it
// binds dump() results that are gone at the end of the line.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Copies the text at once, since SQLite's pointer holds only until the statement is stepped or
// finalized. A NULL column becomes an empty string.
std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? text : "";
}

template <class T>
std::optional<T> columnOptional(sqlite3_stmt* statement, int column) {
    // Asked before reading the value, because SQLite returns 0 for a NULL number and "no best yet"
    // would look like a best of 0.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    if constexpr (std::is_same_v<T, double>) {
        return sqlite3_column_double(statement, column);
    } else {
        return sqlite3_column_int(statement, column);
    }
}

// The counterpart of columnOptional: an empty value is stored as NULL and comes back empty.
template <class T>
void bindOptional(sqlite3_stmt* statement, int index, const std::optional<T>& value) {
    if (!value) {
        sqlite3_bind_null(statement, index);
    } else if constexpr (std::is_same_v<T, double>) {
        sqlite3_bind_double(statement, index, *value);
    } else {
        sqlite3_bind_int(statement, index, *value);
    }
}

// A board with a daily date counts in the level 0 row of its mode whatever its own level is, so
// daily boards leave the ordinary level's statistics alone.
int statsLevel(const FinishedBoard& board) { return board.dailyDate.empty() ? board.level : BoardStats::kDailyLevel; }

// The first candidate is taken as it is. After that, a kept 95 seconds against 80 gives 80 when
// lower is better, and a kept score of 95 against 80 stays 95 when higher is better.
template <class T>
std::optional<T> better(const std::optional<T>& kept, T candidate, bool higherIsBetter) {
    if (!kept) return candidate;
    return (higherIsBetter ? candidate > *kept : candidate < *kept) ? candidate : *kept;
}

// Shared by both SELECTs and the INSERT of the statistics. Changing the order here means changing
// readStatsRow and the binds in writeStats too: "BestScore" is column 5 when read and ?6 when
// written.
constexpr const char* kStatsColumns =
    R"("Mode", "Level", "Played", "Won", "Lost", "BestScore", "LastScore", "BestSeconds", "FewestPresses", "Streak", "BestStreak")";

// Valid only while the statement stands on a row, right after sqlite3_step returned SQLITE_ROW.
BoardStats readStatsRow(sqlite3_stmt* statement) {
    BoardStats row;
    row.mode = columnText(statement, 0);
    row.level = sqlite3_column_int(statement, 1);
    row.played = sqlite3_column_int(statement, 2);
    row.won = sqlite3_column_int(statement, 3);
    row.lost = sqlite3_column_int(statement, 4);
    row.bestScore = columnOptional<int>(statement, 5);
    row.lastScore = sqlite3_column_int(statement, 6);
    row.bestSeconds = columnOptional<double>(statement, 7);
    row.fewestPresses = columnOptional<int>(statement, 8);
    row.streak = sqlite3_column_int(statement, 9);
    row.bestStreak = sqlite3_column_int(statement, 10);
    return row;
}

}  // namespace

// A null connection counts as unavailable even if the caller says otherwise, so usable() alone
// guards every later use of the pointer.
BoardHistory::BoardHistory(sqlite3* connection, bool available, engine::Log& log)
    : connection_(connection), available_(available && connection), log_(log) {}

// `what` completes the log sentence, so callers pass a phrase such as "reading a replay".
bool BoardHistory::usable(const char* what) {
    if (available_) return true;
    log_.warning("Record store has no statistics or replays in this run: {} is not possible", what);
    return false;
}

// ---------------------------------------------------------------- writing a finished board

bool BoardHistory::record(const FinishedBoard& board) {
    return usable("keeping a finished board") && inTransaction(board, true);
}

std::optional<int> BoardHistory::keepReplay(const FinishedBoard& board) {
    if (!usable("keeping a replay") || !inTransaction(board, false)) return std::nullopt;
    // The replay is the last row inserted on this connection, and the DELETE that trims old
    // replays does not change SQLite's last insert id.
    return static_cast<int>(sqlite3_last_insert_rowid(connection_));
}

bool BoardHistory::inTransaction(const FinishedBoard& board, bool withStats) {
    std::string error;
    // IMMEDIATE takes the write lock at the start, so another writer is met here and not between
    // reading the statistics row and writing it back.
    if (exec(connection_, "BEGIN IMMEDIATE", &error)) {
        // The chain stops at the first failure with its message in `error`. COMMIT is part of the
        // chain because it can fail as well, and then the changes must be rolled back like those
        // of any other step.
        if ((!withStats || writeStats(board, &error)) && writeReplay(board, &error) &&
            exec(connection_, "COMMIT", &error)) {
            return true;
        }
        // The rollback writes its message to a string of its own, so the log shows what went wrong
        // first. A failed BEGIN never gets here, as this call then has no transaction to undo.
        std::string ignored;
        exec(connection_, "ROLLBACK", &ignored);
    }
    log_.error("Record store cannot keep the {} of {} level {}: {}", withStats ? "finished board" : "replay",
               board.mode, board.level, error);
    return false;
}

// Reads the row, adds the board and writes the whole row back. It must run inside inTransaction,
// so that no other writer can change the row between the two steps.
bool BoardHistory::writeStats(const FinishedBoard& board, std::string* error) {
    BoardStats row;
    row.mode = board.mode;
    row.level = statsLevel(board);
    {
        // The inner block finalizes the SELECT before the write is prepared, so no reading
        // statement is still open at COMMIT.
        const std::string sql =
            std::string("SELECT ") + kStatsColumns + R"( FROM "BoardStats" WHERE "Mode" = ?1 AND "Level" = ?2)";
        Statement read = prepare(connection_, sql.c_str(), error);
        if (!read) return false;
        bindText(read.get(), 1, row.mode);
        sqlite3_bind_int(read.get(), 2, row.level);
        const int code = sqlite3_step(read.get());
        // SQLITE_DONE here means the first board of this mode and level: `row` keeps its zero
        // counts and empty bests, with the mode and level set above.
        if (code == SQLITE_ROW) {
            row = readStatsRow(read.get());
        } else if (code != SQLITE_DONE) {
            *error = sqlite3_errmsg(connection_);
            return false;
        }
    }

    // With 4 played, 3 won, 1 lost and a streak of 2 that is also the best, a win makes it 5, 4, 1
    // and both streaks 3. A loss after that gives 6, 4, 2, streak 0 and best streak still 3.
    row.played += 1;
    row.lastScore = board.score;
    // Only wins reach the bests; otherwise a board lost after a few seconds would hold the records
    // for time and presses.
    if (board.won) {
        row.won += 1;
        row.streak += 1;
        // Comes after the streak has grown, so that the current win counts in the longest run.
        row.bestStreak = std::max(row.bestStreak, row.streak);
        row.bestScore = better(row.bestScore, board.score, true);
        row.bestSeconds = better(row.bestSeconds, board.seconds, false);
        row.fewestPresses = better(row.fewestPresses, board.pressCount(), false);
    } else {
        row.lost += 1;
        row.streak = 0;
    }

    // Replacing the old row relies on a unique key over "Mode" and "Level"; without one, a second
    // row would be added. REPLACE removes the old row entirely, so each column has to be given
    // again, the unchanged ones too.
    const std::string sql = std::string(R"(INSERT OR REPLACE INTO "BoardStats" ()") + kStatsColumns +
                            ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
    Statement write = prepare(connection_, sql.c_str(), error);
    if (!write) return false;
    bindText(write.get(), 1, row.mode);
    sqlite3_bind_int(write.get(), 2, row.level);
    sqlite3_bind_int(write.get(), 3, row.played);
    sqlite3_bind_int(write.get(), 4, row.won);
    sqlite3_bind_int(write.get(), 5, row.lost);
    bindOptional(write.get(), 6, row.bestScore);
    sqlite3_bind_int(write.get(), 7, row.lastScore);
    bindOptional(write.get(), 8, row.bestSeconds);
    bindOptional(write.get(), 9, row.fewestPresses);
    sqlite3_bind_int(write.get(), 10, row.streak);
    sqlite3_bind_int(write.get(), 11, row.bestStreak);
    if (sqlite3_step(write.get()) != SQLITE_DONE) {
        *error = sqlite3_errmsg(connection_);
        return false;
    }
    return true;
}

// Adds the replay and then trims the table. Since both happen in the caller's transaction, a
// failed trim also takes back the new replay.
bool BoardHistory::writeReplay(const FinishedBoard& board, std::string* error) {
    Statement insert = prepare(connection_,
                               R"(INSERT INTO "Replays" ("Mode", "Level", "DailyDate", "Won", "Score", "Stars",
                                  "Seconds", "TimerValue", "NoOfMoves", "Deal", "Presses", "FinishedAt")
                                  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))",
                               error);
    if (!insert) return false;
    bindText(insert.get(), 1, board.mode);
    // The board's own level, not statsLevel: a daily replay keeps the level it was played at, and
    // its date marks it as daily.
    sqlite3_bind_int(insert.get(), 2, board.level);
    bindText(insert.get(), 3, board.dailyDate);
    sqlite3_bind_int(insert.get(), 4, board.won ? 1 : 0);
    sqlite3_bind_int(insert.get(), 5, board.score);
    sqlite3_bind_int(insert.get(), 6, board.stars);
    sqlite3_bind_double(insert.get(), 7, board.seconds);
    sqlite3_bind_double(insert.get(), 8, board.timerValue);
    sqlite3_bind_int(insert.get(), 9, board.noOfMoves);
    bindText(insert.get(), 10, nlohmann::json(board.deal).dump());
    // Stored as a JSON array, which replays() counts with json_array_length and replay() parses
    // again.
    bindText(insert.get(), 11, replayjson::presses(board.presses).dump());
    bindText(insert.get(), 12, board.finishedAt);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        *error = sqlite3_errmsg(connection_);
        return false;
    }
    // The ids only grow (AUTOINCREMENT), so the newest kReplaysKept are the largest ids.
    Statement trim = prepare(connection_,
                             R"(DELETE FROM "Replays" WHERE "Id" NOT IN
                                (SELECT "Id" FROM "Replays" ORDER BY "Id" DESC LIMIT ?1))",
                             error);
    if (!trim) return false;
    // With 50 replays kept, the insert above makes 51 and the smallest id goes. With fewer, the
    // subquery covers every row and nothing is deleted.
    sqlite3_bind_int(trim.get(), 1, kReplaysKept);
    if (sqlite3_step(trim.get()) != SQLITE_DONE) {
        *error = sqlite3_errmsg(connection_);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

std::optional<std::vector<BoardStats>> BoardHistory::stats() {
    if (!usable("reading the statistics")) return std::nullopt;
    std::string error;
    const std::string sql = std::string("SELECT ") + kStatsColumns + R"( FROM "BoardStats" ORDER BY "Mode", "Level")";
    Statement read = prepare(connection_, sql.c_str(), &error);
    std::vector<BoardStats> rows;
    // Starts as an error so that a failed prepare ends in the same log branch as a failed step. An
    // empty table ends with SQLITE_DONE and gives an empty list, which differs from nullopt.
    int code = SQLITE_ERROR;
    if (read) {
        while ((code = sqlite3_step(read.get())) == SQLITE_ROW) rows.push_back(readStatsRow(read.get()));
        if (code != SQLITE_DONE) error = sqlite3_errmsg(connection_);
    }
    // A read that breaks off halfway drops the rows gathered so far, so callers never take a
    // partial list for the full one.
    if (code != SQLITE_DONE) {
        log_.error("Record store cannot read the statistics: {}", error);
        return std::nullopt;
    }
    return rows;
}

// SQLite counts the presses itself, so the list is built without loading any deal or presses.
// Errors are handled as in stats().
std::optional<std::vector<ReplaySummary>> BoardHistory::replays() {
    if (!usable("listing the replays")) return std::nullopt;
    std::string error;
    Statement read = prepare(connection_,
                             R"(SELECT "Id", "Mode", "Level", "DailyDate", "Won", "Score", "Stars",
                                json_array_length("Presses"), "FinishedAt" FROM "Replays" ORDER BY "Id" DESC)",
                             &error);
    std::vector<ReplaySummary> rows;
    int code = SQLITE_ERROR;
    if (read) {
        while ((code = sqlite3_step(read.get())) == SQLITE_ROW) {
            ReplaySummary row;
            row.id = sqlite3_column_int(read.get(), 0);
            row.mode = columnText(read.get(), 1);
            row.level = sqlite3_column_int(read.get(), 2);
            row.dailyDate = columnText(read.get(), 3);
            row.won = sqlite3_column_int(read.get(), 4) != 0;
            row.score = sqlite3_column_int(read.get(), 5);
            row.stars = sqlite3_column_int(read.get(), 6);
            row.presses = sqlite3_column_int(read.get(), 7);
            row.finishedAt = columnText(read.get(), 8);
            rows.push_back(std::move(row));
        }
        if (code != SQLITE_DONE) error = sqlite3_errmsg(connection_);
    }
    if (code != SQLITE_DONE) {
        log_.error("Record store cannot list the replays: {}", error);
        return std::nullopt;
    }
    return rows;
}

// An unknown id gives nullopt without a log line, while a failed read or a damaged replay is
// logged. Callers cannot tell these apart from the result.
std::optional<FinishedBoard> BoardHistory::replay(int id) {
    if (!usable("reading a replay")) return std::nullopt;
    std::string error;
    Statement read = prepare(connection_,
                             R"(SELECT "Mode", "Level", "DailyDate", "Won", "Score", "Stars", "Seconds",
                                "TimerValue", "NoOfMoves", "Deal", "Presses", "FinishedAt"
                                FROM "Replays" WHERE "Id" = ?1)",
                             &error);
    if (!read) {
        log_.error("Record store cannot read replay {}: {}", id, error);
        return std::nullopt;
    }
    sqlite3_bind_int(read.get(), 1, id);
    const int code = sqlite3_step(read.get());
    // The id is looked up by equality, so SQLITE_DONE on the first step means no such replay,
    // perhaps one already trimmed.
    if (code == SQLITE_DONE) return std::nullopt;
    if (code != SQLITE_ROW) {
        log_.error("Record store cannot read replay {}: {}", id, sqlite3_errmsg(connection_));
        return std::nullopt;
    }
    FinishedBoard board;
    board.mode = columnText(read.get(), 0);
    board.level = sqlite3_column_int(read.get(), 1);
    board.dailyDate = columnText(read.get(), 2);
    board.won = sqlite3_column_int(read.get(), 3) != 0;
    board.score = sqlite3_column_int(read.get(), 4);
    board.stars = sqlite3_column_int(read.get(), 5);
    board.seconds = sqlite3_column_double(read.get(), 6);
    // SQLite stores the value as a double; going from float to double and back returns the same
    // number.
    board.timerValue = static_cast<float>(sqlite3_column_double(read.get(), 7));
    board.noOfMoves = sqlite3_column_int(read.get(), 8);
    board.finishedAt = columnText(read.get(), 11);
    // The deal and presses were written by this game, but the file is outside input: a
    // replay that does not read as one is refused whole rather than played half.
    const auto deal = nlohmann::json::parse(columnText(read.get(), 9), nullptr, false);
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, and
    // the verdict is left to the two readers below.
    const auto presses = nlohmann::json::parse(columnText(read.get(), 10), nullptr, false);
    const bool sound = replayjson::readDeal(deal, board.deal) && replayjson::readPresses(presses, board.presses);
    // By now `board` may be partly filled; returning nullopt discards it, so no caller sees half a
    // replay.
    if (!sound) {
        log_.error("Record store: replay {} is damaged (its deal or presses do not read); it cannot be played", id);
        return std::nullopt;
    }
    return board;
}
