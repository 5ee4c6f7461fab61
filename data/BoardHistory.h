#pragma once
// The finished boards kept in the record store: the statistics per mode and level (and of
// the daily boards), and the replays of the last kReplaysKept boards. A finished board is
// written in one transaction, statistics and replay together, on the store's connection
// (WAL, as the level records): a crash or a kill leaves both before or both after it.
//
// Owned by the DataService whose connection it uses. Failures are logged and answered with
// false or nullopt; nothing throws. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "data/BoardStats.h"
#include "data/ReplaySummary.h"
#include "state/FinishedBoard.h"

struct sqlite3;

namespace engine {
class Log;
}

class BoardHistory {
public:
    static constexpr int kReplaysKept = 50;

    /// `connection` (owned by the caller, may be null) holds the tables of this version when
    /// `available`; otherwise every call is refused with a log line.
    BoardHistory(sqlite3* connection, bool available, engine::Log& log);

    /// Count the board in its statistics row and keep it as the newest replay, dropping the
    /// oldest beyond kReplaysKept. False (logged) when nothing could be written.
    bool record(const FinishedBoard& board);
    /// Keep a board played elsewhere (a shared replay) as the newest replay, without
    /// counting it in the statistics; its id, or none (logged) when it could not be kept.
    std::optional<int> keepReplay(const FinishedBoard& board);
    /// Every statistics row, by mode and then level (the daily row, level 0, first).
    std::optional<std::vector<BoardStats>> stats();
    /// The kept replays, newest first.
    std::optional<std::vector<ReplaySummary>> replays();
    /// One replay in full; none (logged when it is unreadable) when there is no such id.
    std::optional<FinishedBoard> replay(int id);

private:
    bool writeStats(const FinishedBoard& board, std::string* error);
    bool writeReplay(const FinishedBoard& board, std::string* error);
    bool inTransaction(const FinishedBoard& board, bool withStats);
    bool usable(const char* what);

    sqlite3* connection_;
    bool available_;
    engine::Log& log_;
};
