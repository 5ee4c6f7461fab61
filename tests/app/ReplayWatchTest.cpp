// A kept replay played on the board screen as the player watches it: from the statistics'
// replay list, at its own pace, held by its pause and the game's, faster at 2x and 4x, and
// deaf to the player's own presses; and a day's replay shared as a file that another
// player's game takes in and plays to the same end.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/BoardMoves.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using Json = nlohmann::ordered_json;
using testsupport::Conversation;

// Wins the board a pair at a time with half a second between presses, so that a replay has
// a pace to keep.
void winSlowly(Conversation& game) {
    const std::vector<int> ids = testsupport::faces(game);
    std::map<int, std::vector<int>> tilesOf;
    for (std::size_t i = 0; i < ids.size(); ++i) tilesOf[ids[i]].push_back(static_cast<int>(i));
    for (const auto& [id, both] : tilesOf) {
        for (int tile : both) {
            ASSERT_TRUE(game.ask("tile " + std::to_string(tile)).contains("pressed"));
            game.ask("step 0.5");
        }
    }
    game.ask("step 1");
}

Json replayState(Conversation& game) { return game.ask("board")["replay"]; }

int facesUp(Conversation& game) {
    int up = 0;
    const Json board = game.ask("board");
    for (const auto& tile : board["tiles"]) up += tile["faceUp"].get<bool>() ? 1 : 0;
    return up;
}

TEST(ReplayWatch, TheReplayListPlaysABoardAtItsPaceWithPauseAndSpeed) {
    testsupport::TempFolder dir("replay-watch");
    Conversation game(dir.path());
    game.ask("play NoTimeLimit 2");  // 12 tiles: 12 presses, 0.5 s apart
    winSlowly(game);
    game.ask("press Close");
    game.ask("press Home");
    game.ask("frames 2");
    game.ask("press Stats");
    ASSERT_EQ(game.ask("press Replays")["pressed"], "Replays");
    EXPECT_EQ(game.ask("object ReplaysPanel/Replay1/Board")["text"], "Relax · level 2");
    EXPECT_EQ(game.ask("object ReplaysPanel/Replay1/Result")["text"], "Won · score 64 · 12 presses");
    EXPECT_EQ(game.ask("object ReplaysPanel/Replay2")["active"], false);
    ASSERT_EQ(game.ask("press Replay1/ReplayWatch")["pressed"], "Replay1/ReplayWatch");
    game.ask("frames 3");
    ASSERT_EQ(game.ask("scene")["scene"], "GameScene");
    EXPECT_EQ(game.ask("object ReplayBar")["activeInScene"], true);
    EXPECT_EQ(game.ask("object Hint")["activeInScene"], false) << "the bar takes the hint's place";

    // The first press came at once; the second waits its half second, whatever the player presses.
    Json state = replayState(game);
    ASSERT_TRUE(state.is_object()) << game.ask("board").dump();
    EXPECT_EQ(state["pressesMade"], 1);
    EXPECT_EQ(state["pressesRecorded"], 12);
    const int upAtFirst = facesUp(game);
    int other = 0;
    const Json board = game.ask("board");
    for (const auto& tile : board["tiles"]) {
        if (!tile["faceUp"].get<bool>()) break;
        ++other;
    }
    game.ask("tile " + std::to_string(other));
    EXPECT_EQ(facesUp(game), upAtFirst) << "the player's press does nothing on a replay";
    game.ask("step 0.5");
    EXPECT_EQ(replayState(game)["pressesMade"], 2);

    // Its own pause holds everything, the clock too; so does the game's pause.
    ASSERT_EQ(game.ask("press ReplayPause")["pressed"], "ReplayPause");
    EXPECT_EQ(game.ask("object ReplayPause/Label")["text"], "Play");
    const Json held = game.ask("board");
    game.ask("step 3");
    EXPECT_EQ(game.ask("board")["timer"], held["timer"]);
    EXPECT_EQ(replayState(game)["pressesMade"], 2);
    game.ask("press ReplayPause");
    game.ask("press Pause");
    game.ask("step 3");
    EXPECT_EQ(replayState(game)["pressesMade"], 2) << "held under the game's pause";
    ASSERT_EQ(game.ask("press PausePopUp")["pressed"], "PausePopUp");

    // At 4x the ten presses left, over 5 s of board time, take a little over a second.
    ASSERT_EQ(game.ask("press ReplaySpeed4")["pressed"], "ReplaySpeed4");
    EXPECT_EQ(replayState(game)["speed"], 4.0);
    game.ask("step 1");
    EXPECT_LT(replayState(game)["pressesMade"], 12);
    game.ask("step 0.5");
    EXPECT_EQ(replayState(game)["pressesMade"], 12) << replayState(game).dump();
    game.ask("step 1");
    EXPECT_EQ(game.ask("object TriviaScreen")["activeInScene"], true) << "the replay's board is won";
    game.ask("press Close");
    EXPECT_EQ(game.ask("object NextLevel")["activeInScene"], false) << "a replay is no step in the levels";

    // "Again" watches the same replay again, and the time runs at its normal pace once more.
    ASSERT_EQ(game.ask("press PlayAgain")["pressed"], "PlayAgain");
    game.ask("frames 3");
    state = replayState(game);
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state["speed"], 1.0);
    game.ask("step 1");
    EXPECT_EQ(replayState(game)["pressesMade"], 3);

    // Watching counted nothing.
    EXPECT_EQ(game.ask("stats")["modes"]["NoTimeLimit"]["levels"][0]["played"], 1);
    EXPECT_EQ(game.ask("replays")["replays"].size(), 1u);
    EXPECT_EQ(game.finish(), 0);
}

TEST(ReplayWatch, ADaysReplaySharedAsAFileIsPlayedToTheSameEndByAnotherGame) {
    testsupport::TempFolder ada("replay-share-ada");
    testsupport::TempFolder bob("replay-share-bob");
    std::filesystem::path file;
    Json recorded;
    {
        Conversation game(ada.path(), {"--date", "2026-12-25"});
        game.ask("player ada ada@example.org Ada");
        game.ask("daily TimeChallenge");
        testsupport::winAfterAMiss(game);
        recorded = game.ask("replays")["replays"][0];
        ASSERT_EQ(recorded["dailyDate"], "2026-12-25");
        const std::string id = std::to_string(recorded["id"].get<int>());

        // With the grown-ups' check on, nothing goes before the right answer.
        game.ask("set parentalGate on");
        ASSERT_EQ(game.ask("replay-share " + id)["asking"], true);
        EXPECT_FALSE(std::filesystem::exists(ada.path() / "shares.jsonl"));
        const Json gate = game.ask("gate");
        EXPECT_EQ(gate["target"], "ReplayShare");
        const std::string question = gate["question"];  // "12 + 34"
        const int sum =
            std::stoi(question.substr(0, question.find('+'))) + std::stoi(question.substr(question.find('+') + 1));
        ASSERT_EQ(game.ask("gate answer " + std::to_string(sum))["right"], true);

        std::ifstream shares(ada.path() / "shares.jsonl");
        std::string line;
        ASSERT_TRUE(std::getline(shares, line));
        const Json share = Json::parse(line);
        EXPECT_EQ(share["files"][0]["type"], "application/json");
        EXPECT_NE(share["text"].get<std::string>().find("2026-12-25"), std::string::npos) << share.dump();
        file = share["files"][0]["path"].get<std::string>();
        if (file.is_relative()) file = std::filesystem::current_path() / file;
        EXPECT_EQ(game.finish(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const std::filesystem::path received = bob.path() / "from-ada.json";
    std::filesystem::copy_file(file, received);

    Conversation game(bob.path());
    const Json taken = game.ask("replay-import " + received.string());
    ASSERT_TRUE(taken.contains("id")) << taken.dump();
    EXPECT_EQ(taken["player"], "Ada");
    EXPECT_EQ(taken["dailyDate"], "2026-12-25");
    const Json played = game.ask("replay " + std::to_string(taken["id"].get<int>()));
    EXPECT_EQ(played["same"], true) << played.dump();
    EXPECT_EQ(played["score"], recorded["score"]);
    EXPECT_EQ(played["presses"], recorded["presses"]);
    EXPECT_TRUE(game.ask("stats")["modes"]["TimeChallenge"]["daily"].is_null()) << "another's board is not Bob's";

    // A damaged or foreign file is refused, and nothing is kept of it.
    std::ofstream(bob.path() / "cut.json") << std::string(R"({"format":"lumapip-replay","version":1,"mode")");
    for (const std::string& bad :
         {(bob.path() / "cut.json").string(), (bob.path() / "none.json").string(), bob.path().string()}) {
        EXPECT_TRUE(game.ask("replay-import " + bad).contains("error")) << bad;
    }
    // A file whose presses do not reach what it claims is refused too: its presses are played
    // on the board before it is taken in.
    const Json sound = Json::parse(std::ifstream(received));
    struct Claim {
        const char* what;
        void (*change)(Json& replay);
    };
    const Claim claims[] = {
        {"a win with no presses", [](Json& replay) { replay["presses"] = Json::array(); }},
        {"a higher score", [](Json& replay) { replay["score"] = replay["score"].get<int>() + 40; }},
        {"a loss that was a win",
         [](Json& replay) {
             replay["won"] = false;
             replay["stars"] = 0;
         }},
        {"one press fewer", [](Json& replay) { replay["presses"].erase(replay["presses"].size() - 1); }},
    };
    for (const Claim& claim : claims) {
        Json changed = sound;
        claim.change(changed);
        const auto forged = bob.path() / "forged.json";
        std::ofstream(forged, std::ios::trunc) << changed.dump();
        const Json answer = game.ask("replay-import " + forged.string());
        EXPECT_NE(answer.value("error", "").find("its presses"), std::string::npos)
            << claim.what << ": " << answer.dump();
    }
    EXPECT_EQ(game.ask("replays")["replays"].size(), 1u);
    EXPECT_EQ(game.finish(), 1) << "the refused files are the failed commands";
}

}  // namespace
