// A scripted run of boards won and lost, on levels and on the day's boards: the statistics
// answer what the run produced, every board is kept as a replay, and playing each replay
// again comes to its recorded score, stars and presses. Two games on two data folders deal
// the same day's boards for the same date.

#include <fstream>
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
using testsupport::loseByMoves;
using testsupport::matchPairs;
using testsupport::winAfterAMiss;
using testsupport::winBoard;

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
        const char* modes[] = {"NoTimeLimit", "TimeChallenge", "LimitedTries"};
        std::vector<std::string> lines;
        for (const char* mode : modes) lines.insert(lines.end(), {std::string("daily ") + mode, "board"});
        auto run = testsupport::runScript(dir, lines, {"--date", date}, seed);
        EXPECT_EQ(run.exitStatus, 0);
        std::vector<Json> out;
        for (int m = 0; m < 3; ++m) {
            const Json& daily = run.answerTo(std::string("daily ") + modes[m]);
            // The board carries the deal: tiles of one picture in the deal show one face.
            std::map<int, int> faceOf;
            const Json& tiles = run.answerTo("board", m)["tiles"];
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
    EXPECT_EQ(run.answerTo("object StatsPanel/NoTimeLimit/Summary")["text"], "Played 1  Won 1  (100%)  Best 8  Run 1");
    EXPECT_EQ(run.answerTo("object StatsPanel/TimeChallenge/Summary")["text"], "Played 0  Won 0  (0%)  Best -  Run 0")
        << "a daily board is not its level's";
    EXPECT_EQ(run.answerTo("object StatsPanel/TimeChallenge/Daily")["text"], "Daily: played 1, won 1");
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

    // A second win with a miss first takes more presses and leaves the entry as it was.
    game.ask("daily LimitedTries");
    winAfterAMiss(game);
    EXPECT_EQ(game.ask(place + "ada"), best);
}

// Every win of a board scores the same: a win in fewer presses, or in as many and less time,
// replaces the entry; one that is not better leaves it.
TEST(DailyAndReplay, ADailyWinInFewerPressesOrLessTimeReplacesTheEntry) {
    testsupport::TempFolder dir("daily-better");
    Conversation game(dir.path(), {"--date", "2026-12-25"});
    game.ask("player ada ada@example.org Ada");
    struct Win {
        const char* what;
        bool afterAMiss;
        double pause;  // seconds between the first pair and the rest
        bool replaces;
    };
    const Win wins[] = {
        {"the first win, after a miss", true, 0, true},
        {"no miss, slowly: fewer presses", false, 3, true},
        {"no miss, quickly: as many presses in less time", false, 0, true},
        {"after a miss again: more presses", true, 0, false},
        {"no miss, slowly again: more time", false, 3, false},
    };
    Json kept;
    for (const Win& win : wins) {
        SCOPED_TRACE(win.what);
        game.ask("daily NoTimeLimit");
        if (win.afterAMiss) {
            winAfterAMiss(game);
        } else {
            matchPairs(game, 1);
            if (win.pause > 0) game.ask("step " + std::to_string(win.pause));
            winBoard(game);
        }
        const Json entry = game.ask("tree Daily/2026-12-25/NoTimeLimit/ada");
        ASSERT_TRUE(entry.contains("moves")) << entry.dump();
        if (win.replaces) {
            EXPECT_NE(entry, kept);
            if (kept.is_object()) {
                EXPECT_EQ(entry["score"], kept["score"]);
                EXPECT_TRUE(entry["moves"] < kept["moves"] ||
                            (entry["moves"] == kept["moves"] && entry["seconds"] < kept["seconds"]))
                    << entry.dump() << " after " << kept.dump();
            }
        } else {
            EXPECT_EQ(entry, kept);
        }
        kept = entry;
        game.ask("press Close");
        game.ask("press Home");
        game.ask("frames 1");
    }
    EXPECT_EQ(game.finish(), 0);
}

// A player signed in with the account card of an earlier start: their daily entry carries
// the name and picture of their account, as their mode leaderboard entries do.
TEST(DailyAndReplay, ADailyWinOfAPlayerKnownFromAnEarlierStartCarriesTheirNameAndPicture) {
    testsupport::TempFolder dir("daily-picture");
    const std::string picture = "http://127.0.0.1:1/ada.png";
    std::ofstream(dir.path() / "accounts.json") << Json{
        {"accounts",
         {{{"kind", "google"},
           {"id", "104512345678901234567"},
           {"name", "Ada Lovelace"},
           {"email", "ada@example.org"},
           {"pictureUrl", picture}}}}}.dump();
    const auto signIn = [](Conversation& game) {
        game.ask("frames 700");
        EXPECT_EQ(game.ask("signin google \"Ada Lovelace\" ada@example.org")["answer"], "account");
        game.ask("press GoogleSignIn");
        game.ask("frames 20");
        return game.ask("globals")["id"].get<std::string>();
    };
    std::string id;
    {
        Conversation first(dir.path(), {"--date", "2026-12-25"});
        id = signIn(first);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(first.finish(), 0);
    }
    Conversation game(dir.path(), {"--date", "2026-12-25"});
    EXPECT_EQ(signIn(game), id);
    game.ask("daily NoTimeLimit");
    winBoard(game);
    const Json entry = game.ask("tree Daily/2026-12-25/NoTimeLimit/" + id);
    EXPECT_EQ(entry["picture"], picture) << entry.dump();
    EXPECT_EQ(entry["name"], "Ada Lovelace");
    EXPECT_EQ(game.ask("tree LeaderBoard/NoTimeLimitMode/" + id + "/PicUrl"), picture) << "the same picture";
    EXPECT_EQ(game.finish(), 0);
}

// The day's leaderboard, opened beside its board on the daily panel: each player's best win
// of the day, best first; the player's own rank under the five best once they leave them out.
TEST(DailyAndReplay, TheDaysLeaderboardListsEachPlayersBestWinInOrder) {
    testsupport::TempFolder dir("daily-leaderboard");
    // That day's LimitedTries board has 8 pairs: few enough that a miss costs score.
    Conversation game(dir.path(), {"--date", "2026-12-27"});
    game.ask("player bob bob@example.org Bob");
    game.ask("daily LimitedTries");
    winAfterAMiss(game);
    game.ask("player ada ada@example.org Ada");
    game.ask("daily LimitedTries");
    winBoard(game);
    game.ask("daily LimitedTries");
    winAfterAMiss(game);  // worse than her first: the first stays
    game.ask("daily NoTimeLimit");
    winBoard(game);  // another mode's board of the day: another leaderboard

    game.ask("press Close");
    game.ask("press Home");
    game.ask("frames 1");
    ASSERT_EQ(game.ask("scene")["scene"], "MenuScene");
    game.ask("press Daily");
    ASSERT_EQ(game.ask("press DailyScoresLimitedTries")["pressed"], "DailyScoresLimitedTries");
    game.ask("frames 2");
    Json shown = game.ask("leaderboard");
    SCOPED_TRACE(shown.dump());
    EXPECT_EQ(shown["shown"], "Daily/2026-12-27/LimitedTries");
    // A board's wins all score the same: the worse second win took more presses, and the
    // row still gives the moves of the first.
    ASSERT_EQ(shown["rows"].size(), 2u);
    EXPECT_EQ(shown["rows"][0]["name"], "Ada") << "of equal scores, the fewer moves rank first";
    std::map<std::string, Json> rowOf;
    for (const auto& row : shown["rows"]) rowOf[row["name"].get<std::string>()] = row;
    ASSERT_EQ(rowOf.count("Ada"), 1u);
    ASSERT_EQ(rowOf.count("Bob"), 1u);
    EXPECT_EQ(rowOf["Ada"]["own"], true);
    EXPECT_EQ(rowOf["Ada"]["rank"], "16") << "the rank column gives the moves";
    EXPECT_EQ(rowOf["Bob"]["rank"], "18");
    EXPECT_EQ(rowOf["Ada"]["score"], rowOf["Bob"]["score"]);
    const int adaScore = std::stoi(rowOf["Ada"]["score"].get<std::string>());
    EXPECT_EQ(game.ask("object LeaderBoardPanel")["activeInScene"], true);
    EXPECT_EQ(game.ask("object DailyPanel")["activeInScene"], false);

    // Five players ahead of her: she is left out of the rows and told her rank below them.
    for (int n = 1; n <= 5; ++n) {
        const std::string entry = R"({"score":)" + std::to_string(adaScore + n) +
                                  R"(,"moves":50,"seconds":60,"name":"P)" + std::to_string(n) + R"(","picture":""})";
        ASSERT_TRUE(
            game.ask("tree-set Daily/2026-12-27/LimitedTries/p" + std::to_string(n) + " " + entry).contains("set"));
    }
    game.ask("frames 2");
    shown = game.ask("leaderboard");
    ASSERT_EQ(shown["rows"].size(), 5u) << shown.dump();
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(shown["rows"][static_cast<std::size_t>(row)]["name"], "P" + std::to_string(5 - row)) << "best first";
    }
    EXPECT_EQ(shown["ownRank"], "You: #6  with " + std::to_string(adaScore));
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
