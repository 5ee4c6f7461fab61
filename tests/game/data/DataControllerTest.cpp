// The data controller against the real embedded tree: a new player's records, the record
// load, the writes of a win with the star-status string, the held single-value reads,
// the leaders list and the boost flags, and answers that arrive after the scene ended.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/DataController.h"
#include "data/UserData.h"
#include "state/Globals.h"
#include "support/game/HeadlessWorld.h"

namespace {

using Json = nlohmann::json;

class DataControllerTest : public ::testing::Test, protected testsupport::HeadlessWorld {
protected:
    DataControllerTest() : HeadlessWorld("data") {}

    void SetUp() override {
        Globals::reset();
        engine.registerScene(
            "Data", [](engine::GameObject& root) { root.addChild("DataController").addComponent<DataController>(); });
        engine.loadSceneNow("Data");
        engine.runFrame();
    }
    void TearDown() override { Globals::reset(); }

    DataController& controller() { return *engine.findComponent<DataController>(); }
    void signIn(const std::string& id) {
        Globals::id = id;
        Globals::logedInUserid = id + "@example.org";
    }
    void createPlayer(const std::string& id) {
        signIn(id);
        controller().writeNewUser(id, id + "@example.org", "Ada", 0, 0, "");
        engine.runFrames(12);  // the picture request fails at once; 0.1 s later the load
        settle();
    }
    void win(const std::string& mode, int level, int score) {
        Globals::gameMode = mode;
        auto& c = controller();
        const int star = mode == "NoTimeLimit" ? 1 : mode == "TimeChallenge" ? 2 : 3;
        if (mode == "NoTimeLimit") c.UpdateScoreToNoTimeLimitMode(score);
        if (mode == "TimeChallenge") c.UpdateScoreToTimeLimitMode(score);
        if (mode == "LimitedTries") c.UpdateScoreLimitedTriesMode(score);
        c.UpdateLevelToNoTimeLimitMode(level, star, mode == "NoTimeLimit");
        c.UpdateLevelToTimeLimitMode(level, star, mode == "TimeChallenge");
        c.UpdateLevelToLimitedTriesMode(level, star, mode == "LimitedTries");
        settle();
    }
};

TEST_F(DataControllerTest, NewPlayerGetsThreeRecordsThreeEntriesAndALoad) {
    createPlayer("p1");
    const Json record = {
        {"Email", "p1@example.org"}, {"StarStatus", "||||||||||"}, {"Name", "Ada"},        {"Level", 0}, {"Score", 0},
        {"HintInAppStatus", 0},      {"TimeInAppStatus", 0},       {"MovesInAppStatus", 0}};
    for (const char* mode : {"NoTimeLimitMode", "TimeLimitMode", "LimitedMovesMode"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(at(std::string("Player/p1/") + mode), record);
        EXPECT_EQ(at(std::string("LeaderBoard/") + mode + "/p1"),
                  (Json{{"Name", "Ada"}, {"PicUrl", ""}, {"Level", 0}, {"Rank", 0}, {"Score", 0}}));
    }
    ASSERT_EQ(Globals::UserDataRef.size(), 3u);
    EXPECT_EQ(controller().userData, Globals::UserDataRef);  // the same records, shared
    EXPECT_EQ(Globals::UserDataRef[1]->Name, "Ada");
}

TEST_F(DataControllerTest, FirstSignInOnAnotherDeviceKeepsTheProgressAlreadyThere) {
    // The player won on a first device; a second device's first sign-in of that kind runs the
    // creation again and must find, not replace, what is there.
    createPlayer("p1");
    win("NoTimeLimit", 4, 90);
    tree.setJsonAt("Player/p1/HintInAppStatus", "1");
    tree.setJsonAt("Player/p1/TimeLimitMode", "null");  // one mode record lost: only it is made
    tree.setJsonAt("LeaderBoard/LimitedMovesMode/p1", "null");

    Globals::UserDataRef.clear();
    controller().writeNewUser("p1", "p1@example.org", "Ada on a tablet", 0, 0, "");
    engine.runFrames(12);
    settle();

    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/Level"), 4);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/StarStatus"), "|||1||||||");
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/Name"), "Ada");
    EXPECT_EQ(at("Player/p1/HintInAppStatus"), 1);
    EXPECT_EQ(at("Player/p1/TimeLimitMode/Name"), "Ada on a tablet");
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/p1/Score"), 90);
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/p1/Name"), "Ada");
    EXPECT_EQ(at("LeaderBoard/LimitedMovesMode/p1/Name"), "Ada on a tablet");
    // The load that follows holds the kept progress, as a known player's sign-in would.
    ASSERT_EQ(Globals::UserDataRef.size(), 3u);
    EXPECT_EQ(Globals::UserDataRef[1]->Level, 4);
    EXPECT_TRUE(Globals::isHintIncreased);
}

TEST_F(DataControllerTest, LoadSkipsNonRecordsAndReplacesTheHeldRecordsWhole) {
    createPlayer("p1");
    controller().UpdateTimeInApp(1);
    settle();
    controller().GetPlayerInfo();
    settle();
    controller().GetPlayerInfo();
    settle();
    ASSERT_EQ(Globals::UserDataRef.size(), 3u);  // not six, and the flag beside them is not a record
    // Positions follow key order: LimitedMovesMode, NoTimeLimitMode, TimeLimitMode.
    tree.setJsonAt("Player/p1/NoTimeLimitMode/Level", "null");
    controller().GetPlayerInfo();
    settle();
    EXPECT_EQ(Globals::UserDataRef[1]->Level, 0);
    EXPECT_TRUE(Globals::istimeIncrease);
}

TEST_F(DataControllerTest, BoostStoredInAnEarlierRunHoldsAfterTheNextLoad) {
    // The shop stores a boost beside the mode records; the next run's load finds it.
    createPlayer("p1");
    tree.setJsonAt("Player/p1/MovesInAppStatus", "1");
    Globals::ismoveIncrease = false;
    controller().GetPlayerInfo();
    settle();
    EXPECT_TRUE(Globals::ismoveIncrease);
    EXPECT_FALSE(Globals::isHintIncreased);
}

TEST_F(DataControllerTest, WinWritesScoreLevelAndMarksTheLevelInTheModesStarString) {
    createPlayer("p1");
    win("NoTimeLimit", 3, 120);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/Level"), 3);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/Score"), 120);
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/p1/Level"), 3);
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/p1/Score"), 120);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/StarStatus"), "||1|||||||");
    EXPECT_EQ(at("Player/p1/TimeLimitMode/StarStatus"), "||||||||||");
    EXPECT_EQ(at("Player/p1/TimeLimitMode/Level"), 0);

    // A lower level later keeps the level reached and takes the score of the last win; the
    // marks add up, without a load; the leaderboard entry follows the record.
    win("NoTimeLimit", 5, 300);
    win("NoTimeLimit", 2, 40);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/Level"), 5);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/Score"), 40);
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/p1/Level"), 5);
    EXPECT_EQ(at("LeaderBoard/NoTimeLimitMode/p1/Score"), 40);
    EXPECT_EQ(at("Player/p1/NoTimeLimitMode/StarStatus"), "|11|1|||||");  // levels 2, 3 and 5

    win("LimitedTries", 10, 8);
    EXPECT_EQ(at("Player/p1/LimitedMovesMode/StarStatus"), "|||||||||1");
    EXPECT_EQ(at("Player/p1/LimitedMovesMode/Level"), 10);
}

TEST_F(DataControllerTest, AWinBeforeTheRecordsAreLoadedKeepsItsMarkAndALevelOffTheStringWritesNone) {
    signIn("p2");
    Globals::gameMode = "TimeChallenge";
    controller().UpdateLevelToTimeLimitMode(4, 2, true);  // no records loaded yet
    settle();
    EXPECT_EQ(at("Player/p2/TimeLimitMode"), (Json{{"Level", 4}, {"StarStatus", "|||1||||||"}}));
    // The records made afterwards keep what the win stored, and the entry gets its name.
    createPlayer("p2");
    EXPECT_EQ(at("Player/p2/TimeLimitMode/Level"), 4);
    EXPECT_EQ(at("Player/p2/TimeLimitMode/StarStatus"), "|||1||||||");
    EXPECT_EQ(at("LeaderBoard/TimeLimitMode/p2/Level"), 4);
    EXPECT_EQ(at("LeaderBoard/TimeLimitMode/p2/Name"), "Ada");
    controller().UpdateLevelToTimeLimitMode(11, 2, false);
    settle();
    EXPECT_EQ(at("Player/p2/TimeLimitMode/StarStatus"), "|||1||||||");
}

TEST_F(DataControllerTest, ReplaceCharKeepsTheLength) {
    EXPECT_EQ(DataController::replaceChar("||||||||||", '1', 0), "1|||||||||");
    EXPECT_EQ(DataController::replaceChar("||||||||||", '1', 9), "|||||||||1");
    EXPECT_EQ(DataController::replaceChar("1|1", '1', 2), "1|1");
}

TEST_F(DataControllerTest, ReadsAnswerWithTheHeldValueAndRefreshItLater) {
    createPlayer("p1");
    tree.setJsonAt("Player/p1/TimeLimitMode/HintInAppStatus", "1");
    auto& c = controller();
    EXPECT_EQ(c.GetHintInAppStatus(), 0);  // the first answer is the initial value
    settle();
    EXPECT_EQ(c.GetHintInAppStatus(), 1);  // the record at position 2 decided
    EXPECT_TRUE(Globals::isHintIncreased);
    EXPECT_FALSE(c.GetLevelNo().has_value());
}

TEST_F(DataControllerTest, WithoutASignedInPlayerNothingIsReadOrWritten) {
    auto& c = controller();
    Globals::gameMode = "NoTimeLimit";
    c.UpdateScoreToNoTimeLimitMode(50);
    c.UpdateLevelToNoTimeLimitMode(2, 1, true);
    c.UpdateHintInApp(1);
    c.GetPlayerInfo();
    settle();
    EXPECT_EQ(at(""), nullptr);
    EXPECT_EQ(c.GetTimeInAppStatus(), 0);
    EXPECT_TRUE(Globals::isHintIncreased);  // the flag still holds for this run
}

TEST_F(DataControllerTest, BoostWriteOfZeroLeavesTheFlag) {
    signIn("p3");
    controller().UpdateTimeInApp(0);
    settle();
    EXPECT_EQ(at("Player/p3/TimeInAppStatus"), 0);
    EXPECT_FALSE(Globals::istimeIncrease);
}

TEST_F(DataControllerTest, LeadersKeepTheFiveBest) {
    struct Case {
        const char* name;
        std::string before;  // JSON of the stored list
        int score;
        Json after;
    };
    auto entries = [](std::initializer_list<int> scores) {
        Json list = Json::array();
        for (int s : scores) list.push_back({{"email", "x"}, {"score", s}});
        return list;
    };
    // The new entry, named by the player's uid, at `place` among the others.
    auto withNew = [&](std::initializer_list<int> scores, std::size_t place, int s) {
        Json list = entries(scores);
        const Json mine = {{"email", "p1"}, {"score", s}};
        if (place < list.size())
            list[place] = mine;
        else
            list.push_back(mine);
        return list;
    };
    const std::string five = entries({10, 20, 20, 30, 50}).dump();
    const Case cases[] = {
        {"empty node", "null", 40, withNew({}, 0, 40)},
        {"lower than all five", five, 5, entries({10, 20, 20, 30, 50})},
        {"equal to the lowest takes its place", five, 10, withNew({10, 20, 20, 30, 50}, 0, 10)},
        {"first of equal lowest goes",
         "[{\"email\":\"x\",\"score\":30},{\"email\":\"x\",\"score\":20},{\"email\":\"x\",\"score\":20},{\"email\":"
         "\"x\",\"score\":40},{\"email\":\"x\",\"score\":50}]",
         25, withNew({30, 20, 20, 40, 50}, 1, 25)},
        {"four entries take any score", entries({10, 20, 30, 40}).dump(), 1, withNew({10, 20, 30, 40}, 4, 1)},
        {"a list with a gap is filled at the gap",
         R"({"0":{"email":"x","score":10},"1":{"email":"x","score":20},"3":{"email":"x","score":30}})", 40,
         Json::parse(R"([{"email":"x","score":10},{"email":"x","score":20},{"email":"p1","score":40},)"
                     R"({"email":"x","score":30}])")},
    };
    signIn("p1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(tree.setJsonAt("Leaders", c.before, &error)) << error;
        controller().AddScore(c.score);
        settle();
        EXPECT_EQ(at("Leaders"), c.after);
    }
    controller().AddScore(0);
    EXPECT_TRUE(log.contains("invalid score or email."));
}

TEST_F(DataControllerTest, AnswerAfterTheSceneEndedIsDropped) {
    createPlayer("p1");
    controller().GetPlayerInfo();
    engine.registerScene("Empty", [](engine::GameObject&) {});
    engine.loadSceneNow("Empty");  // the controller is gone before the tree answers
    Globals::UserDataRef.clear();
    settle();
    EXPECT_TRUE(Globals::UserDataRef.empty());
}

}  // namespace
