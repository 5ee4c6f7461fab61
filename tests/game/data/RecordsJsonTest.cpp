// The console's view of the record store: the tables as the file holds them.

#include <filesystem>

#include <gtest/gtest.h>

#include "data/RecordsJson.h"
#include "game/data/RecordStoreFixture.h"

namespace recordstoretest {
namespace {

// Saves one change through UpdateRecord and makes another only in memory, then checks that the
// JSON carries the first and not the second.
TEST_F(RecordStoreTest, RecordsJsonShowsTheFileNotTheLists) {
    GameRun run(folders.paths);
    auto won = Globals::limitedMoves[3];
    won->Score = 20;
    won->Star = 2;
    ASSERT_TRUE(run.manager().UpdateRecord(*won));
    Globals::NolimitList[0]->Star = 3;  // changed in memory only

    auto records = recordsAsJson(*run.manager().dataService());

    std::vector<std::string> tables;
    for (const auto& [name, rows] : records.items()) tables.push_back(name);
    // LimitedMoves would come first if the keys were sorted by name, so this also pins the order
    // in which the tables are returned.
    EXPECT_EQ(tables, (std::vector<std::string>{"NoLimit", "TImeLimit", "LimitedMoves"}));
    for (const auto& [name, rows] : records.items()) EXPECT_EQ(rows.size(), 10u) << name;
    // Rows count from zero and keys from one, so index 3 is the row with Key 4.
    EXPECT_EQ(records["LimitedMoves"][3].dump(), R"({"Key":4,"Level":4,"Score":20,"Star":2,"Unlock":0})");
    EXPECT_EQ(records["NoLimit"][0]["Star"], 0);
}

TEST_F(RecordStoreTest, RecordsJsonOfAStoreWithoutTablesIsNullNotEmpty) {
    // Must happen before the run starts, so that it finds no packaged copy to take tables from. A
    // missing table then reads as null, whereas a table without rows would be an empty array.
    std::filesystem::remove(folders.packaged());
    GameRun run(folders.paths);
    EXPECT_EQ(recordsAsJson(*run.manager().dataService()).dump(),
              R"({"NoLimit":null,"TImeLimit":null,"LimitedMoves":null})");
}

}  // namespace
}  // namespace recordstoretest
