// The record store as the game uses it: the manager opened by the first scene, the reader
// filling the level lists, won levels written back, and what happens on a second start.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/AtomicFile.h"
#include "game/data/RecordStoreFixture.h"

namespace recordstoretest {
namespace {

const std::vector<std::string> untouchedLevels = {"1:0:0", "2:0:0", "3:0:0", "4:0:0", "5:0:0",
                                                  "6:0:0", "7:0:0", "8:0:0", "9:0:0", "10:0:0"};

TEST_F(RecordStoreTest, FirstRunCopiesThePackagedStoreAndFillsTheThreeLists) {
    ASSERT_FALSE(fs::exists(folders.store()));
    GameRun run(folders.paths);

    EXPECT_EQ(run.linesContaining("Database not in Persistent path"), 1);
    expectFreshStore(folders.store());
    EXPECT_EQ(Sqlite(folders.store()).text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(levels(Globals::NolimitList), untouchedLevels);
    EXPECT_EQ(levels(Globals::TimeLimitList), untouchedLevels);
    EXPECT_EQ(levels(Globals::limitedMoves), untouchedLevels);
    for (const auto& record : Globals::limitedMoves) EXPECT_EQ(record->Level, record->Key);
    // Only the store and SQLite's own WAL files: no copy left behind under another name.
    EXPECT_EQ(folders.dataFiles(), (std::vector<std::string>{"LumoDb.db", "LumoDb.db-shm", "LumoDb.db-wal"}));
    EXPECT_TRUE(fs::is_empty(folders.paths.temporaryCache)) << "the packaged copy, unpacked to be installed, is gone";
}

// The star rule hands the found record to UpdateRecord after each win; the last run's
// result is what stays, and it is still there after the game is closed and started again.
TEST_F(RecordStoreTest, WinsReplaceTheirLevelsRowAndSurviveARestart) {
    {
        GameRun run(folders.paths);
        auto level4 = Globals::NolimitList[3];
        level4->Score = 64;
        level4->Star = 3;
        EXPECT_TRUE(run.manager().UpdateRecord(*level4));
        level4->Score = 6;
        level4->Star = 1;
        EXPECT_TRUE(run.manager().UpdateRecord(*level4));
        auto timed2 = Globals::TimeLimitList[1];
        timed2->Score = 8;
        timed2->Star = 2;
        EXPECT_TRUE(run.manager().UpdateRecord(*timed2));
    }
    Globals::reset();

    GameRun again(folders.paths);
    EXPECT_EQ(again.linesContaining("Database not in Persistent path"), 0);
    auto expected = untouchedLevels;
    expected[3] = "4:6:1";
    EXPECT_EQ(levels(Globals::NolimitList), expected);
    expected = untouchedLevels;
    expected[1] = "2:8:2";
    EXPECT_EQ(levels(Globals::TimeLimitList), expected);
    EXPECT_EQ(levels(Globals::limitedMoves), untouchedLevels);
}

TEST_F(RecordStoreTest, UpdatingAKeyWithoutARowInsertsItAndTheNextLoadHasIt) {
    GameRun run(folders.paths);
    ASSERT_TRUE(run.manager().DeleteRecord<LimitedMoves>(7));
    LimitedMoves level7;
    level7.Key = level7.Level = 7;
    level7.Score = 12;
    level7.Star = 2;
    LimitedMoves level11;
    level11.Key = level11.Level = 11;
    level11.Score = 2;
    level11.Star = 1;
    EXPECT_TRUE(run.manager().UpdateRecord(level7));
    EXPECT_TRUE(run.manager().UpdateRecord(level11));

    // A reader that starts later loads the tables again, replacing the lists.
    auto before = Globals::limitedMoves;
    run.engine.createObject("Reader").addComponent<ReadDatabase>();
    run.engine.runFrame();
    auto expected = untouchedLevels;
    expected[6] = "7:12:2";
    expected.push_back("11:2:1");
    EXPECT_EQ(levels(Globals::limitedMoves), expected);
    EXPECT_NE(Globals::limitedMoves[0], before[0]) << "the list must be a new one, not the old one refilled";
    EXPECT_EQ(run.linesContaining("[error]"), 0);
}

// Every reload of the scene that holds the manager brings a second one: it must go at
// once, and whoever found it by type in the meantime still reaches the one store.
TEST_F(RecordStoreTest, ASecondManagerGoesAtOnceAndOnlyTheFirstOnesConnectionIsUsed) {
    GameRun run(folders.paths, /*managers=*/2);
    auto managers = run.engine.findComponents<DatabaseManager>();
    ASSERT_EQ(managers.size(), 1u);
    DatabaseManager* first = managers[0];
    EXPECT_EQ(first, DatabaseManager::instance());
    EXPECT_EQ(first->gameObject().parent(), &run.engine.survivorRoot());
    EXPECT_EQ(run.linesContaining("Database not in Persistent path"), 1);
    EXPECT_EQ(levels(Globals::NolimitList), untouchedLevels);

    // Scene reload: a change that never reached the store is dropped by the new load.
    Globals::NolimitList[0]->Star = 3;
    run.engine.loadScene("S");
    run.engine.runFrame();  // the old scene goes, the new one is built; its manager is doomed
    auto duringReload = run.engine.findComponents<DatabaseManager>();
    ASSERT_EQ(duringReload.size(), 3u);
    ASSERT_NE(duringReload[0], first) << "the new scene's copies come first in scene order";
    DatabaseManager* doomed = duringReload[0];
    EXPECT_EQ(doomed->dataService(), first->dataService());
    EXPECT_EQ(duringReload[1]->dataService(), first->dataService());
    ASSERT_TRUE(doomed->Enable());
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(first->dataService()->connection(), "PRAGMA foreign_keys", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1) << "the doomed manager must act on the first one's connection";
    sqlite3_finalize(statement);

    run.engine.runFrame();
    EXPECT_EQ(run.engine.findComponents<DatabaseManager>(), std::vector<DatabaseManager*>{first});
    EXPECT_EQ(DatabaseManager::instance(), first);
    EXPECT_EQ(levels(Globals::NolimitList), untouchedLevels);
    EXPECT_EQ(run.linesContaining("Database not in Persistent path"), 1);
}

struct MissingPackageCase {
    const char* name;
    void (*spoil)(const fs::path& packaged);
};

class StoreWithoutTablesTest : public RecordStoreTest, public ::testing::WithParamInterface<MissingPackageCase> {};

// With neither a store in the data folder nor a usable packaged copy, the game still
// plays: the lists keep what they held, and each save is logged and given up.
TEST_P(StoreWithoutTablesTest, ReadsLeaveTheListsAndUpdatesLogAndGoOn) {
    GetParam().spoil(folders.packaged());
    auto kept = std::make_shared<NoLimit>();
    kept->Key = kept->Level = 1;
    Globals::NolimitList = {kept};

    GameRun run(folders.paths);
    ASSERT_EQ(Globals::NolimitList.size(), 1u);
    EXPECT_EQ(Globals::NolimitList[0], kept);
    EXPECT_TRUE(Globals::TimeLimitList.empty());
    EXPECT_TRUE(Globals::limitedMoves.empty());
    EXPECT_GE(run.linesContaining("cannot be copied from the package"), 1);

    kept->Star = 3;
    EXPECT_FALSE(run.manager().UpdateRecord(*kept));
    EXPECT_GE(run.linesContaining("cannot update Key=1 in NoLimit"), 1);
    EXPECT_EQ(kept->Star, 3) << "the record keeps its new values until the next load";
    run.engine.runFrames(3);
    EXPECT_FALSE(fs::exists(folders.store())) << "nothing unusable may be left where the next start looks";
}

INSTANTIATE_TEST_SUITE_P(
    PackagedCopy, StoreWithoutTablesTest,
    ::testing::Values(MissingPackageCase{"Missing", [](const fs::path& p) { fs::remove(p); }},
                      MissingPackageCase{"Garbage",
                                         [](const fs::path& p) { engine::writeFileAtomically(p, "not a database"); }},
                      MissingPackageCase{"Empty", [](const fs::path& p) { engine::writeFileAtomically(p, ""); }}),
    [](const auto& test) { return std::string(test.param.name); });

// A store that another program holds locked is not damaged: the player's progress is in
// it. This run goes on without saving, and the file is there, untouched, for the next.
TEST_F(RecordStoreTest, AStoreLockedByAnotherProgramIsLeftAlone) {
    {
        GameRun run(folders.paths);
        Globals::NolimitList[4]->Star = 2;
        ASSERT_TRUE(run.manager().UpdateRecord(*Globals::NolimitList[4]));
    }
    Globals::reset();
    {
        Sqlite holder(folders.store());
        holder.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;");
        GameRun locked(folders.paths);
        EXPECT_GE(locked.linesContaining("progress is not saved in this run"), 1);
        EXPECT_TRUE(Globals::NolimitList.empty());
        for (const auto& name : folders.dataFiles()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
        holder.exec("COMMIT;");
    }
    Globals::reset();

    GameRun later(folders.paths);
    auto expected = untouchedLevels;
    expected[4] = "5:0:2";
    EXPECT_EQ(levels(Globals::NolimitList), expected);
}

}  // namespace
}  // namespace recordstoretest
