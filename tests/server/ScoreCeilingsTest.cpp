// A mode's score through a real server on a real PostgreSQL behind the shipped rules: the
// best play of each level's board is accepted with its level in the write, as the game
// writes a win, and a point more than that board can give is refused, whichever way it is
// written.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ServerTestKit.h"
#include "platform/play/BoardPlay.h"
#include "platform/play/Levels.h"
#include "support/TempFolder.h"
#include "support/server/PostgresCluster.h"

using namespace servertest;
using nlohmann::json;

namespace {

// The score of the best play of a level's board: every pair found in one streak.
int bestPlayOf(const play::LevelBoard& level) {
    // Lays the pictures out in order twice, so picture p lies on tiles p and p + pairs. With three
    // pairs the faces are 0 1 2 0 1 2.
    std::vector<int> faces;
    for (int t = 0; t < level.tiles(); ++t) faces.push_back(t % level.pairs());
    play::BoardPlay board(faces);
    // Each two presses are a match, so no miss ever breaks the streak and the score is the highest
    // the board gives.
    for (int p = 0; p < level.pairs(); ++p) {
        board.press(p);
        board.press(p + level.pairs());
    }
    // Guards the layout: a board left unfinished would give too low a score, and the ceiling tests
    // would then compare against the wrong number.
    EXPECT_TRUE(board.won());
    return board.score();
}

// A win as the game writes it: the record's score and level in one update, the leaderboard
// entry copying both.
json winOf(const std::string& uid, long long score, int level) {
    const std::string record = "Player/" + uid + "/NoTimeLimitMode/";
    const std::string entry = "LeaderBoard/NoTimeLimitMode/" + uid + "/";
    // Only the record carries figures of its own. The leaderboard entry names the record's paths
    // in .from, so the server fills it from this same update and the two cannot differ.
    return {{record + "Score", score},
            {record + "Level", {{".merge", "highest"}, {".value", level}}},
            {entry + "Score", {{".merge", "sameAs"}, {".from", record + "Score"}}},
            {entry + "Level", {{".merge", "sameAs"}, {".from", record + "Level"}}}};
}

class ScoreCeilings : public ::testing::Test {
protected:
    // The settings must be complete before the server is built from them, which is why the server
    // is held by pointer and made last.
    ScoreCeilings() {
        settings_.rules = LUMAPIP_SOURCE_DIR "/server/rules.json";
        settings_.keys = keys_.path();
        server_ = std::make_unique<TestServer>(testsupport::PostgresCluster::shared().freshDatabase(), settings_);
    }

    // Issues a token for uid on every call, so each write reaches the rules as that player's own.
    Answer write(const std::string& uid, const std::string& method, const std::string& target, const json& body) {
        const std::string token = server_->services().auth->idTokens().issue({uid, uid, uid + "@example.com"},
                                                                             std::chrono::system_clock::now());
        return request(method, server_->url(target), body.dump(), {"Authorization: Bearer " + token});
    }

    // Declared before the server so that it is destroyed after it: the key folder outlives the
    // server using it.
    testsupport::TempFolder keys_{"keys"};
    server::app::ServerSettings settings_;
    std::unique_ptr<TestServer> server_;
};

TEST_F(ScoreCeilings, TheBestPlayOfEachLevelIsAcceptedAndAPointMoreIsRefused) {
    const auto player = playerBeside(*server_, "pat");
    for (const play::LevelBoard& level : play::kLevelBoards) {
        SCOPED_TRACE("level " + std::to_string(level.level));
        // Each level gets a player of its own, so no score or level held from an earlier round can
        // affect the answer.
        const std::string uid = "p" + std::to_string(level.level);
        const int best = bestPlayOf(level);
        // The refused write goes first, while the player has no record. The exact best must then
        // pass, which puts the ceiling between best and best + 1.
        const Answer above = write(uid, "PATCH", "/.json", winOf(uid, best + 1LL, level.level));
        EXPECT_EQ(above.status, 403) << above.body;
        const Answer won = write(uid, "PATCH", "/.json", winOf(uid, best, level.level));
        ASSERT_EQ(won.status, 200) << won.body;
        const json entry = request("GET", server_->url("/LeaderBoard/NoTimeLimitMode/" + uid + ".json"), "",
                                   {"Authorization: Bearer " + server_->services().auth->idTokens().issue(
                                                                   {uid, uid, ""}, std::chrono::system_clock::now())})
                               .json();
        // Both fields were written only as copies of the record, so this also shows that the
        // copying took place.
        EXPECT_EQ(entry, json({{"Level", level.level}, {"Score", best}}));
    }
    EXPECT_TRUE(server_->log().contains("the board of level 1 can give"));
    const PlayerFigures pat = player->finish("scores above each level's ceiling");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

TEST_F(ScoreCeilings, AScoreWrittenWithoutItsLevelIsBoundedByTheNextLevel) {
    const auto player = playerBeside(*server_, "pat");
    // Gives ann a record at level 1, which the cases below are measured against; without it there
    // would be no next level to speak of.
    ASSERT_EQ(write("ann", "PATCH", "/.json", winOf("ann", 8, 1)).status, 200);
    const std::string record = "/Player/ann/NoTimeLimitMode";
    const int second = play::highestScore(play::levelBoard(2)->pairs());
    const int third = play::highestScore(play::levelBoard(3)->pairs());
    struct Case {
        const char* what;
        std::string method;
        std::string target;
        json body;
        long status;
    };
    // The cases share one record and run in order. The first raises the score but leaves the level
    // at 1, so level 2's best is still the bound when level 3's best is tried. The refused ones
    // change nothing, and the fifth passes because it brings level 3 along with its score.
    const std::vector<Case> cases = {
        {"the score alone, as an older game writes it, within the next level", "PUT", record + "/Score.json", second,
         200},
        {"the score alone above the next level", "PUT", record + "/Score.json", third, 403},
        {"the leaderboard entry's score alone above the next level", "PUT",
         "/LeaderBoard/NoTimeLimitMode/ann/Score.json", third, 403},
        {"a whole record whose score is above its level", "PUT", record + ".json",
         json{{"Level", 2}, {"Score", third}, {"Name", "Ann"}}, 403},
        {"a whole record within its level", "PUT", record + ".json", json{{"Level", 3}, {"Score", third}}, 200},
        {"the player's node with a record above its level", "PATCH", "/Player/ann.json",
         json{{"NoTimeLimitMode/Score", 1 << 30}}, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = write("ann", c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
    }
    const PlayerFigures pat = player->finish("scores written without their level");
    EXPECT_EQ(pat.failed, 0) << pat.firstFailure;
}

}  // namespace
