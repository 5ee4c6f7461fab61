// Player data through the console of the real game, across restarts: a signed-in player's
// records are created in the tree, a win writes score, level and star status, the level
// panel applies the remote record a second after it is first shown, and a bought boost
// holds in later runs.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/BoardMoves.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using Json = nlohmann::ordered_json;
using testsupport::Conversation;

// Sign in with the machine's Google account "Ada" from the sign-in panel, after the
// loading screen (a download on a fresh folder, ten timed seconds on a later start).
void signIn(Conversation& game) {
    ASSERT_TRUE(game.ask("step 11").contains("frame"));
    ASSERT_EQ(game.ask("signin google Ada ada@example.org")["answer"], "account");
    ASSERT_EQ(game.ask("press GoogleSignIn")["pressed"], "GoogleSignIn");
    game.ask("frames 30");
}

using testsupport::winBoard;

TEST(PlayerData, AWinReachesTheTreeAndTheLevelPanelAppliesItAfterARestart) {
    const testsupport::TempFolder dir("data");
    std::string id;
    {
        Conversation game(dir);
        signIn(game);
        id = game.ask("globals")["id"].get<std::string>();
        ASSERT_FALSE(id.empty());
        const Json record = game.ask("tree Player/" + id + "/NoTimeLimitMode");
        EXPECT_EQ(record["StarStatus"], "||||||||||");
        EXPECT_EQ(record["Name"], "Ada");
        EXPECT_EQ(record["Email"], "ada@example.org");
        EXPECT_EQ(record["Level"], 0);
        for (const char* mode : {"NoTimeLimitMode", "TimeLimitMode", "LimitedMovesMode"}) {
            EXPECT_EQ(game.ask(std::string("tree LeaderBoard/") + mode + "/" + id)["Score"], 0) << mode;
        }

        ASSERT_EQ(game.ask("play NoTimeLimit 3")["scene"], "GameScene");
        winBoard(game);
        const int score = game.ask("globals")["levelScore"].get<int>();
        ASSERT_GT(score, 0);
        const Json won = game.ask("tree Player/" + id + "/NoTimeLimitMode");
        EXPECT_EQ(won["Level"], 3);
        EXPECT_EQ(won["Score"], score);
        EXPECT_EQ(won["StarStatus"], "||1|||||||");
        const Json entry = game.ask("tree LeaderBoard/NoTimeLimitMode/" + id);
        EXPECT_EQ(entry["Level"], 3);
        EXPECT_EQ(entry["Score"], score);
        game.ask("quit");
        EXPECT_EQ(game.finish(), 0);
    }
    // Without the local records, only the remote record can light the star.
    std::filesystem::remove(dir / "LumoDb.db");
    {
        Conversation game(dir);
        signIn(game);
        EXPECT_EQ(game.ask("globals")["id"], id);
        EXPECT_EQ(game.ask("tree Player/" + id + "/NoTimeLimitMode")["Level"], 3);  // nothing was recreated
        game.ask("press Play");
        game.ask("press NoTimeLimit");
        EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid4X4")["stars"], 0);
        EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid5X4")["pressable"], false);
        game.ask("step 1");
        EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid4X4")["stars"], 1);
        EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid5X4")["pressable"], true);
        EXPECT_EQ(game.ask("object Mode1LevelSelection/Levels/Grid6x5")["pressable"], false);
        game.ask("quit");
    }
}

TEST(PlayerData, ABoughtTimeBoostHoldsInLaterRuns) {
    const testsupport::TempFolder dir("data");
    {
        Conversation game(dir);
        signIn(game);
        game.ask("press Shop");
        ASSERT_EQ(game.ask("press TimeBoost")["pressed"], "TimeBoost");
        ASSERT_EQ(game.ask("play TimeChallenge 1")["scene"], "GameScene");
        // The first board's template gives 12 seconds; the boost adds ten.
        EXPECT_EQ(game.ask("object Header/Timer")["text"], "00:22");
        game.ask("quit");
    }
    {
        Conversation game(dir);
        signIn(game);
        EXPECT_EQ(game.ask("globals")["istimeIncrease"], true);
        ASSERT_EQ(game.ask("play TimeChallenge 1")["scene"], "GameScene");
        EXPECT_EQ(game.ask("object Header/Timer")["text"], "00:22");
        game.ask("quit");
    }
}

}  // namespace
