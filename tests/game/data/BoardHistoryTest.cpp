// The statistics and replays of finished boards, in the record store's own file: how a run
// of boards adds up, that only the newest replays stay, that what is kept survives a new
// start, and that a store from before them is upgraded in place with every old row kept.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/RecordStoreSchema.h"
#include "game/data/RecordStoreFixture.h"

namespace recordstoretest {
namespace {

// Makes up finished boards with board(), records them through the history of a running game, and
// checks what comes back, either from the history itself or straight from the store file with SQL.
// A GameRun stands for one start of the game. Where a test needs the store as a finished run left
// it, the run sits in an inner block so that it ends first. The upgrade tests work the other way
// round: they put an older or newer store in place before the run starts.
FinishedBoard board(const char* mode, int level, bool won, int score, int presses, double seconds,
                    const char* dailyDate = "") {
    FinishedBoard b;
    b.mode = mode;
    b.level = level;
    b.dailyDate = dailyDate;
    b.won = won;
    b.score = score;
    b.stars = won ? 2 : 0;
    // Presses are spread evenly from 0 to the full time: 6 presses in 1.5 seconds fall at 0, 0.3,
    // 0.6 and so on up to 1.5. The max keeps a single press from dividing zero by zero. Tiles
    // cycle through 0 to 5, the six places of the deal below.
    for (int i = 0; i < presses; ++i) b.presses.push_back({i % 6, seconds * i / std::max(1, presses - 1)});
    b.seconds = seconds;
    b.deal = {0, 1, 2, 0, 1, 2};
    b.timerValue = 30;
    b.noOfMoves = 10;
    b.finishedAt = "2026-12-25T10:00:00Z";
    return b;
}

// The pointer leads into the caller's vector, so it holds only while that vector lives unchanged.
// It is null when no row matches, which callers must check first.
const BoardStats* rowOf(const std::vector<BoardStats>& rows, const std::string& mode, int level) {
    for (const auto& row : rows) {
        if (row.mode == mode && row.level == level) return &row;
    }
    return nullptr;
}

TEST_F(RecordStoreTest, FinishedBoardsAddUpToTheirStatistics) {
    GameRun run(folders.paths);
    BoardHistory& history = run.manager().dataService()->history();
    // Level 2 of the elapsed clock: won, won, lost, won, and a worse win; one daily board apart.
    for (const FinishedBoard& b :
         {board("NoTimeLimit", 2, true, 40, 12, 20.5), board("NoTimeLimit", 2, true, 64, 10, 25),
          board("NoTimeLimit", 2, false, 4, 30, 40), board("NoTimeLimit", 2, true, 16, 14, 18),
          board("NoTimeLimit", 2, true, 8, 20, 30), board("NoTimeLimit", 5, false, 2, 8, 9, "2026-12-25")}) {
        ASSERT_TRUE(history.record(b));
    }
    auto rows = history.stats();
    // Reading the statistics can fail as a whole, so the result is checked before it is
    // dereferenced.
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u) << "one row for level 2, one for the daily boards";

    const BoardStats* level = rowOf(*rows, "NoTimeLimit", 2);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->played, 5);
    EXPECT_EQ(level->won, 4);
    EXPECT_EQ(level->lost, 1);
    EXPECT_DOUBLE_EQ(level->winRate(), 0.8);
    // Each best is kept on its own and may come from a different board: 64 points and 10 presses
    // are from the second win, 18 seconds from the third.
    EXPECT_EQ(level->bestScore, 64);
    EXPECT_EQ(level->lastScore, 8);
    EXPECT_EQ(level->bestSeconds, 18.0);
    EXPECT_EQ(level->fewestPresses, 10);
    EXPECT_EQ(level->streak, 2) << "the two wins since the loss";
    // The run before the loss was also two wins long, so the later one equals the best without
    // raising it.
    EXPECT_EQ(level->bestStreak, 2);

    const BoardStats* daily = rowOf(*rows, "NoTimeLimit", BoardStats::kDailyLevel);
    ASSERT_NE(daily, nullptr) << "a daily board counts with the mode's daily boards, not with its level";
    EXPECT_EQ(daily->played, 1);
    EXPECT_EQ(daily->lost, 1);
    EXPECT_FALSE(daily->bestScore) << "a loss sets no best";
    EXPECT_FALSE(daily->bestSeconds);
    EXPECT_FALSE(daily->fewestPresses);
    // The last score is taken from a lost board too, unlike the bests.
    EXPECT_EQ(daily->lastScore, 2);
}

TEST_F(RecordStoreTest, OnlyTheNewestReplaysAreKeptAndTheyReadBackWhole) {
    // Three boards more than fit, so scores 1 to 3 must drop out and the oldest one kept has score
    // 4.
    const int total = BoardHistory::kReplaysKept + 3;
    {
        GameRun run(folders.paths);
        BoardHistory& history = run.manager().dataService()->history();
        // The score doubles as the board's place in the order. Odd boards are lost, which shows
        // that losses leave a replay as well.
        for (int i = 1; i <= total; ++i) ASSERT_TRUE(history.record(board("LimitedTries", 1, i % 2 == 0, i, 6, 1.5)));
    }
    // A new start reads what the last one wrote.
    GameRun run(folders.paths);
    BoardHistory& history = run.manager().dataService()->history();
    auto kept = history.replays();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), static_cast<std::size_t>(BoardHistory::kReplaysKept));
    EXPECT_EQ(kept->front().score, total) << "newest first";
    EXPECT_EQ(kept->back().score, total - BoardHistory::kReplaysKept + 1);
    EXPECT_FALSE(history.replay(1)) << "the oldest are gone";

    // A replay is looked up by the id from the list, not by its score or its position.
    auto newest = history.replay(kept->front().id);
    ASSERT_TRUE(newest);
    const FinishedBoard expected = board("LimitedTries", 1, total % 2 == 0, total, 6, 1.5);
    EXPECT_EQ(newest->deal, expected.deal);
    // Times are compared as exact doubles, and 0.3 has no exact binary form, so the store must
    // keep enough digits to give the same value back.
    EXPECT_EQ(newest->presses, expected.presses) << "tiles and board times, exactly";
    EXPECT_EQ(newest->score, expected.score);
    EXPECT_EQ(newest->noOfMoves, 10);
    EXPECT_FLOAT_EQ(newest->timerValue, 30);
}

TEST_F(RecordStoreTest, ADamagedReplayIsRefusedWithALogLine) {
    GameRun run(folders.paths);
    BoardHistory& history = run.manager().dataService()->history();
    ASSERT_TRUE(history.record(board("NoTimeLimit", 1, true, 8, 6, 2)));
    // Text that is not JSON, a press without its time, a negative tile, and a word where a picture
    // number belongs.
    const struct {
        const char* column;
        const char* value;
    } cases[] = {{"Deal", "not json"}, {"Presses", "[[1]]"}, {"Presses", "[[-1, 0.5]]"}, {"Deal", "[1, \"x\"]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        // The row is changed through a second connection while the game runs, so the refusal shows
        // that replay() reads the store again and not a copy in memory. The temporary connection
        // closes at the end of the statement.
        Sqlite(folders.store()).exec(std::string("UPDATE Replays SET ") + c.column + " = '" + c.value + "'");
        // The log adds up over all cases, so the count is taken before and must rise by exactly
        // one.
        const int before = run.linesContaining("replay 1 is damaged");
        EXPECT_FALSE(history.replay(1));
        EXPECT_EQ(run.linesContaining("replay 1 is damaged"), before + 1);
        // Both columns are made valid again, so the next case can fail only through its own
        // damage.
        Sqlite(folders.store()).exec("UPDATE Replays SET Deal = '[0,1,2,0,1,2]', Presses = '[[0, 0.0]]'");
    }
}

TEST_F(RecordStoreTest, AStoreFromBeforeTheStatisticsIsUpgradedInPlaceAndKeepsEveryRow) {
    // The packaged store is the store as it first shipped (version 0, three tables alone).
    fs::copy_file(folders.packaged(), folders.store());
    {
        Sqlite db(folders.store());
        EXPECT_EQ(db.number("PRAGMA user_version"), 0);
        for (const char* table : {"NoLimit", "TImeLimit", "LimitedMoves"}) {
            // Values derived from the key make rows tell apart: key 5 gets score 55 and star 1. A
            // row lost or mixed up by the upgrade would change the text compared below.
            db.exec(std::string("UPDATE \"") + table + "\" SET Score = Key * 11, Star = Key % 4, Unlock = 1");
        }
    }
    std::string before;
    {
        // Opened for reading only, so taking the picture of the old rows cannot itself alter the
        // store.
        Sqlite db(folders.store(), SQLITE_OPEN_READONLY);
        for (const char* table : {"NoLimit", "TImeLimit", "LimitedMoves"}) {
            before +=
                db.text(std::string("SELECT group_concat(Key||':'||Level||':'||Score||':'||Star||':'||Unlock, ' ') "
                                    "FROM (SELECT * FROM \"") +
                        table + "\" ORDER BY Key)");
        }
    }

    {
        // Starting the game performs the upgrade, and recording a board at once shows that the new
        // tables can be written.
        GameRun run(folders.paths);
        EXPECT_EQ(run.linesContaining("upgraded from version 0 to 1"), 1);
        EXPECT_TRUE(run.manager().dataService()->history().record(board("TimeChallenge", 3, true, 20, 8, 4)));
    }
    Sqlite db(folders.store(), SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.number("PRAGMA user_version"), RecordStoreSchema::kVersion);
    std::string after;
    for (const char* table : {"NoLimit", "TImeLimit", "LimitedMoves"}) {
        after += db.text(std::string("SELECT group_concat(Key||':'||Level||':'||Score||':'||Star||':'||Unlock, ' ') "
                                     "FROM (SELECT * FROM \"") +
                         table + "\" ORDER BY Key)");
    }
    // Both texts list the rows in key order, table by table, so equality covers every key, level,
    // score, star and unlock value.
    EXPECT_EQ(after, before);
    EXPECT_EQ(db.number("SELECT count(*) FROM Replays"), 1);
    EXPECT_EQ(db.number("SELECT Won FROM BoardStats WHERE Mode = 'TimeChallenge' AND Level = 3"), 1);
    EXPECT_EQ(db.text("PRAGMA quick_check"), "ok");

    // A second start finds it upgraded already and says nothing of it.
    GameRun again(folders.paths);
    EXPECT_EQ(again.linesContaining("upgraded from version"), 0);
}

TEST_F(RecordStoreTest, AStoreOfANewerVersionIsLeftAsItIs) {
    fs::copy_file(folders.packaged(), folders.store());
    // Version 7 lies above the version 1 this game upgrades to, so there is no known way to bring
    // the store in line.
    Sqlite(folders.store()).exec("PRAGMA user_version = 7");
    {
        GameRun run(folders.paths);
        EXPECT_EQ(run.linesContaining("newer than this game's"), 1);
    }
    // Read after the run has ended, so a version rewritten at start or on closing would show here.
    EXPECT_EQ(Sqlite(folders.store(), SQLITE_OPEN_READONLY).number("PRAGMA user_version"), 7);
}

}  // namespace
}  // namespace recordstoretest
