// A scripted run of boards won and lost, on levels and on the day's boards: the statistics
// answer what the run produced, every board is kept as a replay, and playing each replay
// again comes to its recorded score, stars and presses. Two games on two data folders deal
// the same day's boards for the same date.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using Json = nlohmann::ordered_json;
using testsupport::Conversation;

// The tiles' picture ids, by tile.
std::vector<int> faces(Conversation& game) {
    std::vector<int> ids;
    const Json board = game.ask("board");
    EXPECT_TRUE(board.contains("tiles")) << board.dump();
    for (const auto& tile : board["tiles"]) ids.push_back(tile["instanceId"].get<int>());
    return ids;
}

// Presses the face-down tiles pair by pair: each picture's two tiles one after the other.
// `pairs` limits how many pairs; the board is won once none is left.
void matchPairs(Conversation& game, int pairs = 1000) {
    std::map<int, std::vector<int>> tilesOf;
    const Json tiles = game.ask("board")["tiles"];
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]["faceUp"].get<bool>()) tilesOf[tiles[i]["instanceId"].get<int>()].push_back(static_cast<int>(i));
    }
    for (const auto& [id, both] : tilesOf) {
        if (pairs-- == 0) return;
        for (int tile : both) ASSERT_TRUE(game.ask("tile " + std::to_string(tile)).contains("pressed"));
    }
}

void winBoard(Conversation& game) {
    matchPairs(game);
    game.ask("step 1");
}

// Two misses over and over (a pressed tile stays up until the next attempt turns it back,
// so the misses take turns) until the moves run out.
void loseByMoves(Conversation& game) {
    const std::vector<int> ids = faces(game);
    std::vector<int> misses;  // a, b, c, d: a and b differ, c and d differ, four tiles
    for (int tile = 0; tile < static_cast<int>(ids.size()) && misses.size() < 4; ++tile) {
        if (misses.size() % 2 == 1 &&
            ids[static_cast<std::size_t>(tile)] == ids[static_cast<std::size_t>(misses.back())])
            continue;
        misses.push_back(tile);
    }
    ASSERT_EQ(misses.size(), 4u);
    for (std::size_t n = 0; n < 400 && game.ask("board")["noOfMoves"].get<int>() > 0; ++n) {
        ASSERT_TRUE(game.ask("tile " + std::to_string(misses[n % 4])).contains("pressed"));
    }
    game.ask("step 1");
}

TEST(DailyAndReplay, ARunAddsUpInStatsAndEveryReplayComesToItsRecordedEnd) {
    testsupport::TempFolder dir("history-run");
    Conversation game(dir.path(), {"--date", "2026-12-25"});

    ASSERT_EQ(game.ask("play NoTimeLimit 1")["gridSize"], "Grid3X2");
    winBoard(game);
    game.ask("play NoTimeLimit 1");
    winBoard(game);  // again: a streak of two
    game.ask("play TimeChallenge 1");
    // Paused for longer than the countdown: that time is not the board's, and the replay,
    // which has no pause, must still win.
    matchPairs(game, 1);
    game.ask("focus lost");
    game.ask("step 60");
    game.ask("focus gained");
    ASSERT_EQ(game.ask("press PausePopUp")["pressed"], "PausePopUp");
    winBoard(game);
    game.ask("play LimitedTries 2");
    loseByMoves(game);
    game.ask("play TimeChallenge 1");
    game.ask("tile 0");
    game.ask("step 90");  // the countdown runs out
    const Json daily = game.ask("daily LimitedTries");
    ASSERT_EQ(daily["date"], "2026-12-25");
    winBoard(game);

    const Json stats = game.ask("stats")["modes"];
    SCOPED_TRACE(stats.dump());
    const Json level1 = stats.at("NoTimeLimit").at("levels").at(0);
    EXPECT_EQ(level1["level"], 1);
    EXPECT_EQ(level1["played"], 2);
    EXPECT_EQ(level1["won"], 2);
    EXPECT_EQ(level1["winRate"], 1.0);
    EXPECT_EQ(level1["streak"], 2);
    EXPECT_EQ(level1["bestStreak"], 2);
    EXPECT_EQ(level1["fewestPresses"], 6);
    EXPECT_EQ(level1["bestScore"], 8);
    const Json moves = stats.at("LimitedTries").at("levels").at(0);
    EXPECT_EQ(moves["level"], 2);
    EXPECT_EQ(moves["lost"], 1);
    EXPECT_EQ(moves["winRate"], 0.0);
    EXPECT_TRUE(moves["bestScore"].is_null());
    const Json countdown = stats.at("TimeChallenge").at("levels").at(0);
    EXPECT_EQ(countdown["won"], 1);
    EXPECT_EQ(countdown["lost"], 1);
    EXPECT_EQ(countdown["streak"], 0) << "the loss came last";
    EXPECT_EQ(countdown["bestStreak"], 1);
    EXPECT_EQ(stats["LimitedTries"]["daily"]["won"], 1);
    EXPECT_EQ(stats["LimitedTries"]["daily"]["streak"], 1);

    const Json replays = game.ask("replays")["replays"];
    ASSERT_EQ(replays.size(), 6u);
    EXPECT_EQ(replays[0]["dailyDate"], "2026-12-25");
    for (const auto& kept : replays) {
        SCOPED_TRACE(kept.dump());
        const Json played = game.ask("replay " + std::to_string(kept["id"].get<int>()));
        EXPECT_EQ(played["same"], true) << played.dump();
        EXPECT_EQ(played["score"], kept["score"]);
        EXPECT_EQ(played["stars"], kept["stars"]);
        EXPECT_EQ(played["presses"], kept["presses"]);
        EXPECT_EQ(played["won"], kept["won"]);
    }
    // Playing them back counted nothing and kept no new replay.
    EXPECT_EQ(game.ask("replays")["replays"].size(), 6u);
    EXPECT_EQ(game.ask("stats")["modes"], stats);
    EXPECT_TRUE(game.ask("replay 99").contains("error"));
    EXPECT_EQ(game.finish(), 1) << "the unknown replay is the one failed command";
}

TEST(DailyAndReplay, TwoGamesDealTheSameDayAndAnotherDayDiffers) {
    testsupport::TempFolder first("daily-a");
    testsupport::TempFolder second("daily-b");
    auto deals = [](const std::filesystem::path& dir, const char* date, unsigned seed) {
        std::vector<std::string> lines = {"daily NoTimeLimit",  "board", "daily TimeChallenge", "board",
                                          "daily LimitedTries", "board"};
        auto run = testsupport::runScript(dir, lines, {"--date", date}, seed);
        EXPECT_EQ(run.exitStatus, 0);
        std::vector<Json> out;
        for (std::size_t i = 0; i + 1 < run.answers.size(); i += 2) {
            const Json& daily = run.answers[i];
            // The board carries the deal: tiles of one picture in the deal show one face.
            std::map<int, int> faceOf;
            const Json& tiles = run.answers[i + 1]["tiles"];
            EXPECT_EQ(tiles.size(), daily["deal"].size());
            for (std::size_t t = 0; t < tiles.size(); ++t) {
                const int picture = daily["deal"][t].get<int>();
                const int face = tiles[t]["instanceId"].get<int>();
                if (faceOf.count(picture)) {
                    EXPECT_EQ(faceOf[picture], face) << "tile " << t;
                }
                faceOf[picture] = face;
            }
            out.push_back(Json{{"level", daily["level"]}, {"deal", daily["deal"]}});
        }
        return out;
    };
    // Different seeds: the engine's random generator has no part in the day's board.
    const auto a = deals(first.path(), "2026-12-25", 1);
    const auto b = deals(second.path(), "2026-12-25", 77);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a, b);
    EXPECT_NE(deals(first.path(), "2026-12-26", 1), a);
}

TEST(DailyAndReplay, ADateThatIsNoDateIsRefused) {
    testsupport::TempFolder dir("daily-bad-date");
    for (const char* date : {"2026-02-30", "tomorrow", "2026-12-25T00:00"}) {
        auto run = testsupport::runScript(dir.path(), {"daily NoTimeLimit"}, {"--date", date});
        EXPECT_NE(run.exitStatus, 0) << date;
        EXPECT_TRUE(run.answers.empty()) << date;
    }
}

}  // namespace

namespace {

// The next start's statistics panel shows what the last one played.
TEST(DailyAndReplay, TheStatisticsPanelShowsTheBoardsOfTheLastRun) {
    testsupport::TempFolder dir("stats-panel");
    {
        Conversation game(dir.path(), {"--date", "2026-12-25"});
        game.ask("play NoTimeLimit 1");
        winBoard(game);
        game.ask("daily TimeChallenge");
        winBoard(game);
        EXPECT_EQ(game.finish(), 0);
    }
    auto run = testsupport::runScript(
        dir.path(), {"frames 700", "press Continue", "press Stats", "object StatsPanel/NoTimeLimit/Summary",
                     "object StatsPanel/TimeChallenge/Summary", "object StatsPanel/TimeChallenge/Daily"});
    ASSERT_EQ(run.answers.size(), 6u);
    EXPECT_EQ(run.answers[3]["text"], "Played 1  Won 1  (100%)  Best 8  Run 1");
    EXPECT_EQ(run.answers[4]["text"], "Played 0  Won 0  (0%)  Best -  Run 0") << "a daily board is not its level's";
    EXPECT_EQ(run.answers[5]["text"], "Daily: played 1, won 1");
}

}  // namespace

namespace {

// A daily win is the player's entry of the day's leaderboard; a worse second win keeps the better.
TEST(DailyAndReplay, ADailyWinIsThePlayersEntryAndAWorseOneKeepsTheBetter) {
    testsupport::TempFolder dir("daily-tree");
    Conversation game(dir.path(), {"--date", "2026-12-25"});
    const std::string place = "tree Daily/2026-12-25/LimitedTries/";

    game.ask("player ada ada@example.org Ada");
    game.ask("daily LimitedTries");
    winBoard(game);  // every pair at once: the best score there is
    const Json best = game.ask(place + "ada");
    ASSERT_TRUE(best.contains("score")) << best.dump();
    EXPECT_EQ(best["name"], "Ada");
    EXPECT_EQ(best["moves"], 48) << "the day's LimitedTries board has 24 pairs";

    // A second win with a miss first scores less and leaves the entry as it was.
    game.ask("daily LimitedTries");
    const std::vector<int> ids = faces(game);
    int other = 1;
    while (ids[static_cast<std::size_t>(other)] == ids[0]) ++other;
    game.ask("tile 0");
    game.ask("tile " + std::to_string(other));
    winBoard(game);
    EXPECT_EQ(game.ask(place + "ada"), best);
}

}  // namespace
