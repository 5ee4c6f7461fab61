// The record store's file: damaged copies set aside and replaced, journals of an earlier
// file kept out of a new copy, the first copy under a kill, and the record operations.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/DataService.h"
#include "data/RecordStoreFile.h"
#include "engine/AtomicFile.h"
#include "engine/FolderAssetReader.h"
#include "game/data/RecordStoreFixture.h"

namespace recordstoretest {
namespace {

std::vector<std::uint8_t> bytesOf(const fs::path& file) { return engine::readFile(file, 64 << 20).value(); }

std::vector<std::string> filesStartingWith(const StoreFolders& folders, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& name : folders.dataFiles()) {
        if (name.starts_with(prefix)) found.push_back(name);
    }
    return found;
}

struct DamageCase {
    const char* name;
    // Writes the damaged store into the data folder; the packaged copy is beside it.
    void (*make)(const fs::path& store, const fs::path& packaged);
};

const DamageCase damageCases[] = {
    {"Garbage",
     [](const fs::path& store, const fs::path&) {
         std::string text;
         for (int i = 0; i < 200; ++i) text += "These are not the pages of a database.\n";
         engine::writeFileAtomically(store, text);
     }},
    {"Truncated",
     [](const fs::path& store, const fs::path& packaged) {
         auto bytes = bytesOf(packaged);
         bytes.resize(10000);
         engine::writeFileAtomically(store, bytes);
     }},
    {"Empty", [](const fs::path& store, const fs::path&) { engine::writeFileAtomically(store, ""); }},
    {"TablePageOverwritten",
     [](const fs::path& store, const fs::path& packaged) {
         auto bytes = bytesOf(packaged);
         std::fill(bytes.begin() + 8192 + 8, bytes.begin() + 12288, 0x55);  // the second table's page
         engine::writeFileAtomically(store, bytes);
     }},
    {"SqliteWithoutTheTables",
     [](const fs::path& store, const fs::path&) {
         Sqlite(store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).exec("CREATE TABLE Other (x INTEGER);");
     }},
};

class DamagedStoreTest : public RecordStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStoreTest, IsSetAsideWhole) {
    GetParam().make(folders.store(), folders.packaged());
    auto damaged = bytesOf(folders.store());

    GameRun run(folders.paths);

    EXPECT_EQ(run.linesContaining("[warning]"), 1);
    EXPECT_EQ(run.linesContaining("is damaged"), 1);
    auto aside = filesStartingWith(folders, "LumoDb.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(bytesOf(folders.paths.persistentData / aside[0]), damaged) << "kept as it was, for whoever looks";
    expectFreshStore(folders.store());
    EXPECT_EQ(Globals::NolimitList.size(), 10u);
    EXPECT_EQ(Globals::TimeLimitList.size(), 10u);
    EXPECT_EQ(Globals::limitedMoves.size(), 10u);
    EXPECT_TRUE(run.manager().UpdateRecord(*Globals::TimeLimitList[0]));
}

INSTANTIATE_TEST_SUITE_P(DataFolderCopy, DamagedStoreTest, ::testing::ValuesIn(damageCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Leaves `wal` holding the pages of a store in which every level has three stars, as a
// store that was deleted or set aside while its game was running would leave it.
void writeForeignWal(const StoreFolders& folders, const fs::path& wal) {
    static int made = 0;
    fs::path other = folders.root / ("other-" + std::to_string(made++) + ".db");
    fs::copy_file(folders.packaged(), other);
    Sqlite db(other);
    db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    db.exec("UPDATE \"NoLimit\" SET \"Star\" = 3; UPDATE \"TImeLimit\" SET \"Star\" = 3;");
    fs::copy_file(fs::path(other.string() + "-wal"), wal);  // while open, before the close checkpoints it
}

TEST_F(RecordStoreTest, JournalsOfAnEarlierStoreAreNotReplayedIntoTheCopy) {
    // No store, but the WAL of another one under its name.
    writeForeignWal(folders, folders.paths.persistentData / "LumoDb.db-wal");
    {
        GameRun run(folders.paths);
        expectFreshStore(folders.store());
        EXPECT_EQ(Globals::NolimitList[0]->Star, 0);
    }

    // A damaged store with its WAL: both are set aside together. (SQLite itself deletes
    // the WAL of a file shorter than a page, so the damage here is a page long.)
    Globals::reset();
    fs::remove(folders.store());
    engine::writeFileAtomically(folders.store(), std::string(4096, 'x'));
    writeForeignWal(folders, folders.paths.persistentData / "LumoDb.db-wal");
    GameRun run(folders.paths);
    expectFreshStore(folders.store());
    auto aside = filesStartingWith(folders, "LumoDb.db.corrupt-");
    ASSERT_EQ(aside.size(), 3u) << ::testing::PrintToString(folders.dataFiles());
    EXPECT_EQ(aside[1], aside[0] + "-shm");
    EXPECT_EQ(aside[2], aside[0] + "-wal");
    EXPECT_EQ(bytesOf(folders.paths.persistentData / aside[0]), std::vector<std::uint8_t>(4096, 'x'))
        << "the look at a damaged file must not write its WAL into it";
}

// The first copy is the only moment the store's file is written outside SQLite. A game
// killed at any instant of it leaves no store (the next start copies again) or a whole one.
TEST_F(RecordStoreTest, AKillDuringTheFirstCopyNeverLeavesATornStore) {
    constexpr int fillerBytes = 8'000'000;  // so that the copy takes some milliseconds
    {
        Sqlite big(folders.packaged());
        big.exec("CREATE TABLE Filler (b BLOB); INSERT INTO Filler VALUES (randomblob(" + std::to_string(fillerBytes) +
                 "));");
    }
    auto removeStore = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(folders.store().string() + suffix);
    };

    auto startGame = [&] {
        pid_t child = ::fork();
        if (child == 0) {
            engine::Log log;
            DataService store("LumoDb.db", folders.paths, engine::FolderAssetReader(folders.paths.streamingAssets, log),
                              log);
            ::_exit(0);
        }
        return child;
    };
    // How long a whole first start takes here, so that the kills spread over all of it and
    // beyond (flushing to the disk varies a lot from one start to the next).
    auto began = std::chrono::steady_clock::now();
    pid_t timed = startGame();
    ASSERT_GE(timed, 0);
    ::waitpid(timed, nullptr, 0);
    auto wholeStart = std::chrono::steady_clock::now() - began;

    constexpr int attempts = 16;
    int killedBeforeTheRename = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        removeStore();
        pid_t child = startGame();
        ASSERT_GE(child, 0);
        std::this_thread::sleep_for(wholeStart * 2 * attempt / attempts);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        if (!fs::exists(folders.store())) {
            ++killedBeforeTheRename;
            continue;
        }
        // What the next start would decide. A kill while the store switched to WAL leaves a
        // hot journal, which only a read-write look can roll back.
        const char* tables[] = {"NoLimit", "TImeLimit", "LimitedMoves"};
        auto verdict = RecordStoreFile::check(folders.store(), tables);
        EXPECT_EQ(verdict.health, RecordStoreFile::Health::Sound) << "attempt " << attempt << ": " << verdict.reason;
        EXPECT_EQ(Sqlite(folders.store()).number("SELECT length(b) FROM Filler"), fillerBytes) << "attempt " << attempt;
    }
    RecordProperty("killedBeforeTheRename", killedBeforeTheRename);

    // The next start after a kill mid-copy copies afresh and clears the torn temporary.
    removeStore();
    std::ofstream(folders.paths.persistentData / ".LumoDb.db.tmp-99999-0") << "the first pages of a cop";
    GameRun run(folders.paths);
    expectFreshStore(folders.store());
    EXPECT_EQ(folders.dataFiles(), (std::vector<std::string>{"LumoDb.db", "LumoDb.db-shm", "LumoDb.db-wal"}));
}

std::vector<int> keysOf(const std::vector<std::shared_ptr<NoLimit>>& records) {
    std::vector<int> keys;
    for (const auto& record : records) keys.push_back(record->Key);
    return keys;
}

TEST_F(RecordStoreTest, RecordOperationsActOnTheirTypesTableByKey) {
    engine::Log log;
    DataService store("LumoDb.db", folders.paths, engine::FolderAssetReader(folders.paths.streamingAssets, log), log);
    NoLimit level11;
    level11.Key = level11.Level = 11;
    level11.Score = 4;
    NoLimit level0;  // sorts before the packaged rows
    EXPECT_TRUE(store.SaveRecord(level11));
    EXPECT_TRUE(store.SaveRecord(level0));
    EXPECT_FALSE(store.SaveRecord(level11)) << "a second row with the same Key";
    EXPECT_TRUE(log.contains("cannot insert Key=11 into NoLimit"));

    EXPECT_TRUE(store.DeleteRecordByKey<NoLimit>(3));
    NoLimit level5;
    level5.Key = 5;
    EXPECT_TRUE(store.DeleteRecord(level5));
    EXPECT_EQ(store.UpdateRecord(level5), 0) << "no row left to change";

    auto records = store.GetRecords<NoLimit>();
    ASSERT_TRUE(records);
    EXPECT_EQ(keysOf(*records), (std::vector<int>{0, 1, 2, 4, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(records->back()->Score, 4);
    EXPECT_EQ(store.GetRecords<TImeLimit>()->size(), 10u);
    EXPECT_EQ(store.GetRecords<LimitedMoves>()->size(), 10u);
}

}  // namespace
}  // namespace recordstoretest
