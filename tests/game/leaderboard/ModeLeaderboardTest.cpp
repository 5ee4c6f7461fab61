// The mode leaderboards against the real embedded tree: the five best, best first, numbered
// by their places; who is left out; switching modes; and rows that follow the tree while the
// panel is open.

#include <string>
#include <vector>

#include "state/LeaderboardEntry.h"
#include "tests/game/leaderboard/LeaderboardFixture.h"

namespace leaderboardtest {
namespace {

using Strings = std::vector<std::string>;

TEST_F(LeaderboardTest, ShowsTheFiveBestBestFirstWithTheirPlacesAndLevels) {
    const struct {
        const char* id;
        const char* name;
        int score;
        int level;
    } players[] = {{"p1", "Ann", 0, 0}, {"p2", "Bo", 3, 1},   {"p3", "Cy", 9, 2},   {"p4", "Di", 9, 3},
                   {"p5", "Ed", 12, 4}, {"p6", "Flo", 40, 6}, {"p7", "Gus", 55, 10}};
    for (const auto& p : players) put("NoTimeLimitMode", p.id, p.name, p.score, p.level);

    handler().NoTimeLimitModeLeaderboard();
    settle();

    EXPECT_EQ(scores(), (Strings{"55", "40", "12", "9", "9"}));
    // Equal scores come in the tree's order (by id), turned round with the rest.
    EXPECT_EQ(names(), (Strings{"Gus", "Flo", "Ed", "Di", "Cy"}));
    EXPECT_EQ(ranks(), (Strings{"10", "6", "4", "3", "2"}));
    // Each row's place on the board; equal scores share theirs.
    EXPECT_EQ(places(), (Strings{"1", "2", "3", "4", "4"}));
    ASSERT_EQ(handler().leaderBoardRecordsData.size(), 5u);
    EXPECT_EQ(handler().leaderBoardRecordsData.front().ToString(), "Name : Gus ,Score :55,Rank:10,Pic:");
    // Stacked top-down in that order.
    const auto rows = handler().shownRows();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GT(rows[i]->gameObject().rect.y,
                  rows[i - 1]->gameObject().rect.y + rows[i - 1]->gameObject().rect.h - 1);
    }
}

TEST_F(LeaderboardTest, PlayersWhoNeverScoredAndEmptyModesGetNoRows) {
    put("TimeLimitMode", "a", "Ann", 0);
    put("TimeLimitMode", "b", "Bo", 7);
    put("TimeLimitMode", "c", "Cy", 0);
    put("TimeLimitMode", "d", "Di", 5);

    handler().TimeLimitModeLeaderboard();
    settle();
    EXPECT_EQ(scores(), (Strings{"7", "5"}));
    EXPECT_EQ(handler().leaderBoardRecordsData.size(), 4u);  // listed, not shown

    handler().LimitedMovesModeLeaderboard();  // nobody has played it
    settle();
    EXPECT_TRUE(scores().empty());
    EXPECT_TRUE(handler().leaderBoardRecordsData.empty());
    EXPECT_EQ(rowObjects(), 0u);
}

TEST_F(LeaderboardTest, ARecordWithoutAScoreEndsTheReadingButKeepsTheRowsBeforeIt) {
    // Ascending by score, numbers come before texts: 10, 20, "" (no score), "50".
    put("NoTimeLimitMode", "a", "Ann", 10);
    put("NoTimeLimitMode", "b", "Bo", 20);
    putJson("NoTimeLimitMode", "c", {{"Name", "Cy"}, {"PicUrl", ""}, {"Level", 1}, {"Score", ""}});
    putJson("NoTimeLimitMode", "d", {{"Name", "Di"}, {"PicUrl", ""}, {"Level", 1}, {"Score", "50"}});

    handler().NoTimeLimitModeLeaderboard();
    settle();
    EXPECT_EQ(names(), (Strings{"Bo", "Ann"}));
    EXPECT_TRUE(log.contains("has no score"));
}

TEST_F(LeaderboardTest, SwitchingModesShowsOnlyTheNewModeAndEndsTheEarlierListener) {
    put("NoTimeLimitMode", "a", "Ann", 30);
    put("NoTimeLimitMode", "b", "Bo", 20);
    put("TimeLimitMode", "c", "Cy", 8);

    handler().NoTimeLimitModeLeaderboard();
    settle();
    ASSERT_EQ(names(), (Strings{"Ann", "Bo"}));

    handler().TimeLimitModeLeaderboard();
    // The earlier rows go at once, before the new mode answers.
    EXPECT_TRUE(handler().shownRows().empty());
    settle();
    EXPECT_EQ(names(), (Strings{"Cy"}));
    EXPECT_EQ(handler().shownMode(), "TimeLimitMode");

    // A change in the mode shown before no longer reaches the panel.
    put("NoTimeLimitMode", "a", "Ann", 99);
    put("NoTimeLimitMode", "e", "Ed", 70);
    settle();
    EXPECT_EQ(names(), (Strings{"Cy"}));
    EXPECT_EQ(rowObjects(), 1u);
}

TEST_F(LeaderboardTest, ANewScoreWhileOpenRebuildsTheRowsWithoutDuplicates) {
    for (int i = 1; i <= 6; ++i) put("LimitedMovesMode", "p" + std::to_string(i), "P" + std::to_string(i), i * 10);
    handler().LimitedMovesModeLeaderboard();
    settle();
    ASSERT_EQ(scores(), (Strings{"60", "50", "40", "30", "20"}));

    // The lowest player wins a level with the best score yet; then a newcomer scores.
    put("LimitedMovesMode", "p1", "P1", 100, 4);
    settle();
    EXPECT_EQ(scores(), (Strings{"100", "60", "50", "40", "30"}));
    EXPECT_EQ(names().front(), "P1");
    EXPECT_EQ(ranks().front(), "4");

    put("LimitedMovesMode", "p7", "P7", 45);
    settle();
    EXPECT_EQ(scores(), (Strings{"100", "60", "50", "45", "40"}));
    EXPECT_EQ(rowObjects(), 5u);  // the replaced rows are gone, not hidden below
    EXPECT_EQ(handler().leaderBoardRecordsData.size(), 5u);
}

TEST_F(LeaderboardTest, RowsMadeWhileThePanelIsHiddenLoadTheirPictureWhenShown) {
    // The listener stays while the panel is closed; a change then makes rows under a hidden
    // container, which can start their picture load only once the panel shows again.
    handler().NoTimeLimitModeLeaderboard();
    settle();
    engine::GameObject* panel = engine.find("LeaderBoardPanel");
    panel->setActive(false);
    put("NoTimeLimitMode", "a", "Ann", 30, 2, "ftp://example.org/ann.png");
    settle();
    ASSERT_EQ(handler().shownRows().size(), 1u);
    EXPECT_FALSE(log.contains("scheme refused"));  // no load was tried yet

    panel->setActive(true);
    settle();
    EXPECT_TRUE(log.contains("scheme refused"));
    auto* row = handler().shownRows().front();
    EXPECT_EQ(row->ProfilePic->picture, row->placeholder);
}

TEST(LeaderboardEntryText, NamesEveryFieldAndLeavesAbsentOnesEmpty) {
    EXPECT_EQ(LeaderboardEntry{}.ToString(), "Name :  ,Score :,Rank:,Pic:");
    LeaderboardEntry entry;
    entry.UID = "Ada";
    entry.Score = "120";
    entry.Rank = "3";
    EXPECT_EQ(entry.ToString(), "Name : Ada ,Score :120,Rank:3,Pic:");
}

TEST_F(LeaderboardTest, ThePlayersOwnRowIsMarkedAndTheirRankShownWhenTheFiveBestLeaveThemOut) {
    // Scores 10..70 by p1..p7; "Ann" is the signed-in player in each case.
    const struct {
        const char* ownId;
        int ownScore;
        Strings marked;  // "x" where the row is the player's own
        const char* ownRankLine;
    } cases[] = {
        {"p7", 70, {"x", "", "", "", ""}, ""},  // first: marked, no line under
        {"p3", 30, {"", "", "", "", "x"}, ""},  // fifth: still in the rows
        {"p2", 20, {"", "", "", "", ""}, "You: #6  with 20"},
        {"p1", 35, {"", "", "", "", "x"}, ""},    // a tie at 35 lists the player
        {"p1", 0, {"", "", "", "", ""}, ""},      // no score yet: no rank to tell
        {"nobody", 0, {"", "", "", "", ""}, ""},  // no entry at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownId + std::string(" with ") + std::to_string(c.ownScore));
        tree.setJsonAt("LeaderBoard", "null");
        for (int i = 1; i <= 7; ++i) put("TimeLimitMode", "p" + std::to_string(i), "P" + std::to_string(i), i * 10);
        if (std::string(c.ownId) == "p1") {
            put("TimeLimitMode", "p1", "Ann", c.ownScore);
            if (c.ownScore == 35) put("TimeLimitMode", "p4", "P4", 35);
        }
        Globals::id = c.ownId;
        handler().TimeLimitModeLeaderboard();
        settle();
        Strings marked;
        for (auto* row : handler().shownRows()) marked.push_back(row->markedOwn() ? "x" : "");
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(handler().ownRankLine(), c.ownRankLine);
    }

    // Another mode starts without the earlier mode's line, and a later win updates it.
    Globals::id = "p2";
    handler().TimeLimitModeLeaderboard();
    settle();
    ASSERT_EQ(handler().ownRankLine(), "You: #6  with 20");
    put("TimeLimitMode", "p9", "P9", 80);
    settle();
    EXPECT_EQ(handler().ownRankLine(), "You: #7  with 20");
    handler().NoTimeLimitModeLeaderboard();
    settle();
    EXPECT_EQ(handler().ownRankLine(), "");
}

}  // namespace
}  // namespace leaderboardtest
