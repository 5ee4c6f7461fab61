#pragma once
// What the record store's tests share: folders of a test's own with the packaged store
// that the build generated, one run of the game (an engine whose scene holds the manager
// and the reader), and a few direct SQLite reads to look at the file itself.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/DatabaseManager.h"
#include "data/ReadDatabase.h"
#include "state/Globals.h"
#include "support/ShippedAssets.h"
#include "support/TempFolder.h"
#include "support/game/HeadlessWorld.h"

namespace recordstoretest {

namespace fs = std::filesystem;

/// Data, cache and streaming-assets folders of the test's own, the last holding a copy of
/// the packaged store that the build generated.
struct StoreFolders {
    StoreFolders() { fs::copy_file(testsupport::shippedStreamingAssets() / "LumoDb.db", packaged()); }

    fs::path store() const { return paths.persistentData / "LumoDb.db"; }
    fs::path packaged() const { return paths.streamingAssets / "LumoDb.db"; }
    /// Names of the files in the data folder, sorted.
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(paths.persistentData)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempFolder root{"records"};
    engine::Paths paths = root.enginePaths();
};

/// One start of the game on the given folders: the scene "S" with `managers` root objects
/// "DB", each holding a DatabaseManager and a ReadDatabase, built and run for one frame.
struct GameRun : testsupport::HeadlessWorld {
    explicit GameRun(const engine::Paths& paths, int managers = 1)
        : HeadlessWorld("records-run", {.seed = 1, .paths = paths}) {
        engine.registerScene("S", [managers](engine::GameObject& root) {
            for (int i = 0; i < managers; ++i) {
                auto& object = root.addChild("DB");
                object.addComponent<DatabaseManager>();
                object.addComponent<ReadDatabase>();
            }
        });
        engine.loadSceneNow("S");
        engine.runFrame();
    }

    DatabaseManager& manager() {
        EXPECT_NE(DatabaseManager::instance(), nullptr) << "the run has no record store manager";
        return *DatabaseManager::instance();
    }
    int linesContaining(std::string_view text) const {
        int count = 0;
        for (const auto& line : log.lines()) count += line.find(text) != std::string::npos;
        return count;
    }
};

/// A connection of the test's own to a database file, for looking at it from outside.
class Sqlite {
public:
    explicit Sqlite(const fs::path& file, int flags = SQLITE_OPEN_READWRITE) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, flags, nullptr), SQLITE_OK) << file;
    }
    ~Sqlite() { sqlite3_close(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    /// The first column of the first row as text ("" when there is no row or it fails).
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            if (auto* t = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) value = t;
        }
        sqlite3_finalize(statement);
        return value;
    }
    int number(const std::string& sql) { return text(sql).empty() ? -1 : std::stoi(text(sql)); }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

/// A store as a newly installed game has it: sound, three tables of ten untouched levels.
inline void expectFreshStore(const fs::path& file) {
    Sqlite db(file, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.text("PRAGMA quick_check"), "ok");
    for (const char* table : {"NoLimit", "TImeLimit", "LimitedMoves"}) {
        EXPECT_EQ(db.number(std::string("SELECT count(*) FROM \"") + table + "\" WHERE Key = Level AND Star = 0"), 10)
            << table;
    }
}

/// Levels of a list as "Key:Score:Star" for readable comparisons.
template <class List>
std::vector<std::string> levels(const List& list) {
    std::vector<std::string> out;
    for (const auto& record : list) {
        out.push_back(std::to_string(record->Key) + ":" + std::to_string(record->Score) + ":" +
                      std::to_string(record->Star));
    }
    return out;
}

class RecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Globals::reset(); }
    void TearDown() override { Globals::reset(); }

    StoreFolders folders;
};

}  // namespace recordstoretest
