// The record store's hot path: writing a won level's row. Each iteration is one
// autocommit UPDATE by Key, so the figure is mostly the cost of a commit.
//
//   RecordStoreUpdateRecord        DatabaseManager::UpdateRecord, as the star rule calls it
//                                  (WAL, synchronous=NORMAL, the statement kept prepared)
//   RecordStoreBareUpdateWal       a bare prepared UPDATE on its own connection to the same
//                                  file, with the same journal settings: the floor
//   RecordStoreBareUpdateRollback  the same UPDATE with the rollback journal and
//                                  synchronous=FULL, SQLite's defaults, for reference

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "data/DatabaseManager.h"
#include "engine/Engine.h"
#include "engine/FolderAssetReader.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "state/NoLimit.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Data, cache and streaming-assets folders of the benchmark's own, the last holding the
// packaged store of this build; removed at the end.
class StoreFolder {
public:
    StoreFolder() { fs::copy_file(testsupport::shippedStreamingAssets() / "LumoDb.db", packaged()); }
    const engine::Paths& paths() const { return paths_; }
    fs::path packaged() const { return paths_.streamingAssets / "LumoDb.db"; }
    fs::path store() const { return paths_.persistentData / "LumoDb.db"; }

private:
    testsupport::TempFolder root_{"recordbench"};
    engine::Paths paths_ = root_.enginePaths();
};

void RecordStoreUpdateRecord(benchmark::State& state) {
    StoreFolder folder;
    engine::Log log;
    engine::HeadlessBackend backend;
    engine::Engine engine(backend, log, {folder.paths(), 1});
    engine.registerScene("S", [](engine::GameObject& root) { root.addChild("DB").addComponent<DatabaseManager>(); });
    engine.loadSceneNow("S");
    engine.runFrame();
    DatabaseManager* manager = DatabaseManager::instance();
    if (!manager || !manager->dataService() || !manager->dataService()->isOnDisk()) {
        state.SkipWithError("no record store on disk");
        return;
    }
    NoLimit record;
    record.Key = record.Level = 4;
    record.Star = 2;
    for (auto _ : state) {
        ++record.Score;
        if (!manager->UpdateRecord(record)) {
            state.SkipWithError("UpdateRecord failed");
            break;
        }
    }
}

// One prepared UPDATE on a connection of its own; false when the connection or the
// statement cannot be had.
class BareUpdate {
public:
    BareUpdate(const fs::path& file, const char* journalSettings) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
        if (sqlite3_exec(db_, journalSettings, nullptr, nullptr, nullptr) != SQLITE_OK) return;
        sqlite3_prepare_v2(
            db_, R"(UPDATE "NoLimit" SET "Level" = ?2, "Score" = ?3, "Star" = ?4, "Unlock" = ?5 WHERE "Key" = ?1)", -1,
            &statement_, nullptr);
    }
    ~BareUpdate() {
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    bool ready() const { return statement_ != nullptr; }
    bool run(int score) {
        sqlite3_bind_int(statement_, 1, 4);
        sqlite3_bind_int(statement_, 2, 4);
        sqlite3_bind_int(statement_, 3, score);
        sqlite3_bind_int(statement_, 4, 2);
        sqlite3_bind_int(statement_, 5, 0);
        bool done = sqlite3_step(statement_) == SQLITE_DONE;
        sqlite3_reset(statement_);
        return done && sqlite3_changes(db_) == 1;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

void runBareUpdates(benchmark::State& state, const fs::path& file, const char* journalSettings) {
    BareUpdate update(file, journalSettings);
    if (!update.ready()) {
        state.SkipWithError("cannot prepare the UPDATE");
        return;
    }
    int score = 0;
    for (auto _ : state) {
        if (!update.run(++score)) {
            state.SkipWithError("UPDATE failed");
            break;
        }
    }
}

void RecordStoreBareUpdateWal(benchmark::State& state) {
    // The file as the game leaves it after its first start: copied from the package.
    StoreFolder folder;
    engine::Log log;
    {
        DataService install("LumoDb.db", folder.paths(), engine::FolderAssetReader(folder.paths().streamingAssets, log),
                            log);
    }
    runBareUpdates(state, folder.store(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
}

void RecordStoreBareUpdateRollback(benchmark::State& state) {
    StoreFolder folder;
    fs::copy_file(folder.packaged(), folder.store());
    runBareUpdates(state, folder.store(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
}

}  // namespace

BENCHMARK(RecordStoreUpdateRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordStoreBareUpdateWal)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordStoreBareUpdateRollback)->Unit(benchmark::kMicrosecond);
