// A record store that lost a table gets that table back from the packaged copy and keeps
// every row of the others, in place: the player's progress in the other modes survives. A
// lost level row comes back the same way, so that level's stars are kept again.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/RecordStoreFixture.h"

namespace recordstoretest {
namespace {

using Strings = std::vector<std::string>;

const Strings kWon = {"1:120:3", "2:90:2", "3:0:0", "4:0:0", "5:0:0", "6:0:0", "7:0:0", "8:0:0", "9:0:0", "10:0:0"};
const Strings kFresh = {"1:0:0", "2:0:0", "3:0:0", "4:0:0", "5:0:0", "6:0:0", "7:0:0", "8:0:0", "9:0:0", "10:0:0"};

TEST_F(RecordStoreTest, ALostTableIsRebuiltAndEveryOtherRowKept) {
    const struct {
        const char* what;
        Strings dropped;
        const char* kept;  // as the log says it
    } cases[] = {
        {"one table", {"TImeLimit"}, "kept 10 rows of NoLimit, 10 rows of LimitedMoves"},
        {"two tables", {"TImeLimit", "LimitedMoves"}, "kept 10 rows of NoLimit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Globals::reset();
        fs::remove_all(folders.paths.persistentData);
        fs::create_directories(folders.paths.persistentData);
        fs::copy_file(folders.packaged(), folders.store());
        {
            Sqlite db(folders.store());
            // Two levels won in every mode, then the tables are lost.
            for (const char* table : {"NoLimit", "TImeLimit", "LimitedMoves"}) {
                db.exec(std::string("UPDATE \"") + table + "\" SET Score = 120, Star = 3 WHERE Key = 1;");
                db.exec(std::string("UPDATE \"") + table + "\" SET Score = 90, Star = 2 WHERE Key = 2;");
            }
            for (const auto& table : c.dropped) db.exec("DROP TABLE \"" + table + "\";");
        }

        GameRun run(folders.paths);

        for (const auto& name : folders.dataFiles()) {
            EXPECT_FALSE(name.starts_with("LumoDb.db.corrupt-")) << "nothing is set aside: " << name;
        }
        EXPECT_EQ(run.linesContaining(c.kept), 1);
        EXPECT_EQ(run.linesContaining("rebuilt from the packaged copy"), 1);
        EXPECT_EQ(levels(Globals::NolimitList), kWon);
        EXPECT_EQ(levels(Globals::TimeLimitList), kFresh);
        const bool movesDropped = c.dropped.size() == 2;
        EXPECT_EQ(levels(Globals::limitedMoves), movesDropped ? kFresh : kWon);
        EXPECT_EQ(Sqlite(folders.store(), SQLITE_OPEN_READONLY).text("PRAGMA quick_check"), "ok");
        EXPECT_TRUE(run.manager().UpdateRecord(*Globals::TimeLimitList[0]));
    }
}

TEST_F(RecordStoreTest, ALostLevelRowIsMadeAgainAndEveryOtherRowKept) {
    fs::copy_file(folders.packaged(), folders.store());
    {
        Sqlite db(folders.store());
        db.exec("UPDATE \"NoLimit\" SET Score = 120, Star = 3 WHERE Key = 1;");
        db.exec("UPDATE \"NoLimit\" SET Score = 90, Star = 2 WHERE Key = 2;");
        db.exec("DELETE FROM \"NoLimit\" WHERE Key = 4; DELETE FROM \"LimitedMoves\" WHERE Key = 10;");
    }
    {
        GameRun run(folders.paths);
        EXPECT_EQ(run.linesContaining("made 2 lost level rows again"), 1);
        EXPECT_EQ(levels(Globals::NolimitList), kWon);
        EXPECT_EQ(levels(Globals::limitedMoves), kFresh);
        // The level's stars are kept again.
        Globals::NolimitList[3]->Score = 60;
        Globals::NolimitList[3]->Star = 1;
        EXPECT_TRUE(run.manager().UpdateRecord(*Globals::NolimitList[3]));
    }
    Globals::reset();
    GameRun again(folders.paths);
    EXPECT_EQ(again.linesContaining("lost level rows"), 0) << "nothing is made twice";
    EXPECT_EQ(levels(Globals::NolimitList)[3], "4:60:1");
}

}  // namespace
}  // namespace recordstoretest
