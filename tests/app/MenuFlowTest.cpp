// The menus and the screen controller through the console of the real game, from a fresh
// data folder, pressed as a player presses: loading, the sign-in panel, the menu, modes and
// levels, pause and hints, won boards with their trivia and win screens, the next level,
// the way home, the stars a won level leaves on its button, the reminder and sharing.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/BoardMoves.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using Json = nlohmann::ordered_json;
using testsupport::Conversation;

class Game {
public:
    explicit Game(const std::vector<std::string>& extra = {}) : console(dir, extra) {}

    /// One command, which must not fail.
    Json ask(const std::string& command) {
        Json answer = console.ask(command);
        EXPECT_FALSE(answer.contains("error")) << command << ": " << answer.dump();
        return answer;
    }
    bool shown(const std::string& panel) { return ask("panels").value(panel, false); }
    Json globals() { return ask("globals"); }

    /// From the start: the loading screen, then the sign-in panel, closed without signing in.
    void toTheMenu() {
        EXPECT_TRUE(shown("loadingPanel"));
        EXPECT_FALSE(shown("MenuPanel"));
        for (int i = 0; i < 120 && !shown("SignInPanel"); ++i) ask("frames 10");
        ASSERT_TRUE(shown("SignInPanel"));
        ask("press Continue");
        ASSERT_TRUE(shown("MenuPanel"));
        ASSERT_FALSE(shown("SignInPanel"));
    }
    /// From the main menu to a level of a mode, by its buttons.
    void playFromTheMenu(const std::string& mode, const std::string& levelButton) {
        ask("press Play");
        ask("press " + mode);
        ask("press " + levelButton);
        ask("frames 1");
        ASSERT_EQ(ask("scene")["scene"], "GameScene");
    }

    /// Match the board's pairs as `moves` says, then let the trivia screen come: "M" matches
    /// a pair straight away, "T" matches one after a missed pair has been turned back.
    /// Returns the score.
    int winBoard(const std::string& moves) {
        for (char move : moves) {
            auto pairs = openPairs();
            if (pairs.empty()) break;
            if (move == 'T' && pairs.size() >= 2) {
                tile(pairs[0].first);
                tile(pairs[1].first);   // a miss
                tile(pairs[0].second);  // turns the miss back and opens a pair
                tile(pairs[0].first);
            } else {
                tile(pairs[0].first);
                tile(pairs[0].second);
            }
        }
        const Json board = ask("board");
        EXPECT_EQ(board["matchesAchieved"], board["targetMatch"]) << "the plan must cover the board";
        ask("step 0.6");
        EXPECT_TRUE(shown("TriviaScreen"));
        EXPECT_FALSE(shown("WinPopUp"));
        return board["tries"].get<int>();
    }
    /// The trivia screen's "Close": the win screen follows.
    void closeTrivia() {
        ask("press Close");
        EXPECT_FALSE(shown("TriviaScreen"));
        EXPECT_TRUE(shown("WinPopUp"));
    }
    Json object(const std::string& path) { return ask("object " + path); }
    /// Close the console; the game's exit status (0 when no command failed).
    int finish() { return console.finish(); }

    testsupport::TempFolder dir{"menuflow"};

private:
    void tile(int index) { ask("tile " + std::to_string(index)); }
    // The pairs still open, one per picture.
    std::vector<std::pair<int, int>> openPairs() {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& tiles : testsupport::pairsOf(ask("board"), /*pressableOnly=*/true)) {
            if (tiles.size() >= 2) pairs.emplace_back(tiles[0], tiles[1]);
        }
        return pairs;
    }

    Conversation console;
};

Json fileJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return Json::parse(in, nullptr, /*allow_exceptions=*/false);
}
std::vector<Json> jsonLines(const std::filesystem::path& file) {
    std::vector<Json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

TEST(MenuFlow, FromAFreshInstallThroughFourWonLevelsToTheFifthAndHomeToTheMenuAtOnce) {
    Game game;
    game.toTheMenu();
    game.playFromTheMenu("NoTimeLimit", "Mode1LevelSelection/Levels/Grid3X2");
    EXPECT_EQ(game.globals()["levelNo"], 1);

    // Pause and resume; a hint.
    game.ask("press Pause");
    EXPECT_TRUE(game.shown("PausePopUp"));
    game.ask("press PausePopUp");
    EXPECT_FALSE(game.shown("PausePopUp"));
    EXPECT_EQ(game.object("HintText")["text"], "02");
    game.ask("press Hint");
    EXPECT_EQ(game.object("HintText")["text"], "01");
    game.ask("step 1.1");

    // Level after level by the win screen's "NextLevel"; level 5 by its upper-case name.
    const char* const nextGrids[] = {"", "Grid4X3", "Grid4X4", "Grid5X4", "Grid6X5"};
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        game.winBoard(std::string(16, 'M'));
        game.closeTrivia();
        game.ask("press NextLevel");
        game.ask("frames 1");
        const Json globals = game.globals();
        EXPECT_EQ(globals["levelNo"], level + 1);
        EXPECT_EQ(globals["gridSize"], nextGrids[level]);
        EXPECT_EQ(globals["gameMode"], "NoTimeLimit");
        EXPECT_EQ(game.object("HintText")["text"], "02") << "every board has its hints afresh";
    }
    EXPECT_EQ(game.ask("board")["targetMatch"], 15) << "\"Grid6X5\" is the 6 x 5 board";

    // Home from the win screen: the flag is set and the menu comes straight up.
    game.winBoard(std::string(15, 'M'));
    game.closeTrivia();
    EXPECT_FALSE(game.globals()["flag"].get<bool>());
    game.ask("press Home");
    game.ask("frames 1");
    EXPECT_EQ(game.ask("scene")["scene"], "MenuScene");
    EXPECT_TRUE(game.globals()["flag"].get<bool>());
    EXPECT_TRUE(game.shown("MenuPanel"));
    EXPECT_FALSE(game.shown("loadingPanel"));
    game.ask("frames 700");
    EXPECT_FALSE(game.shown("SignInPanel")) << "no loading screen leads to the sign-in panel again";

    // Five levels won in a row: three stars each, level 6 open, level 7 not.
    game.ask("press Play");
    game.ask("press NoTimeLimit");
    EXPECT_EQ(game.object("Mode1LevelSelection/Levels/Grid3X2")["stars"], 3);
    EXPECT_EQ(game.object("Mode1LevelSelection/Levels/Grid6x5")["stars"], 3);
    EXPECT_EQ(game.object("Mode1LevelSelection/Levels/Grid6x6")["pressable"], true);
    EXPECT_EQ(game.object("Mode1LevelSelection/Levels/Grid6x7")["pressable"], false);
    EXPECT_EQ(game.finish(), 0);
}

TEST(MenuFlow, BackOnAModesLevelPanelShowsTheMainMenuAndForgetsTheMode) {
    Game game;
    game.toTheMenu();
    game.ask("press Play");
    game.ask("press TimeChallenge");
    EXPECT_EQ(game.globals()["gameMode"], "TimeChallenge");
    game.ask("press Mode2LevelSelection/Back");
    const Json panels = game.ask("panels");
    EXPECT_TRUE(panels["MenuPanel"].get<bool>());
    EXPECT_FALSE(panels["Mode2LevelSelection"].get<bool>());
    EXPECT_FALSE(panels["modeSlctnPanel"].get<bool>()) << "not the mode selection";
    EXPECT_EQ(game.globals()["gameMode"], "");
}

TEST(MenuFlow, ATwoStarWinInTimeChallengeLightsTwoStarsAndOpensTheNextLevel) {
    Game game;
    game.toTheMenu();
    game.playFromTheMenu("TimeChallenge", "Mode2LevelSelection/Levels/Grid3X2");
    game.winBoard("MMM");
    game.closeTrivia();
    game.ask("press NextLevel");
    game.ask("frames 1");
    ASSERT_EQ(game.globals()["gridSize"], "Grid4X3");

    // Six pairs: two stars for a score above 4 x 6 - 4 = 20 and below 2^6 = 64. A miss late
    // in the board breaks the run that would double the score to 64.
    const int score = game.winBoard("MMMMTM");
    EXPECT_GT(score, 20);
    EXPECT_LT(score, 64);
    game.closeTrivia();
    game.ask("press Home");
    game.ask("frames 1");
    game.ask("press Play");
    game.ask("press TimeChallenge");
    EXPECT_EQ(game.object("Mode2LevelSelection/Levels/Grid3X2")["stars"], 3);
    EXPECT_EQ(game.object("Mode2LevelSelection/Levels/Grid4X3")["stars"], 2);
    EXPECT_EQ(game.object("Mode2LevelSelection/Levels/Grid4X4")["pressable"], true);
    EXPECT_EQ(game.object("Mode2LevelSelection/Levels/Grid5X4")["pressable"], false);
    // The other modes' panels keep their own records.
    game.ask("press Mode2LevelSelection/Back");
    game.ask("press Play");
    game.ask("press NoTimeLimit");
    EXPECT_EQ(game.object("Mode1LevelSelection/Levels/Grid4X3")["stars"], 0);
}

TEST(MenuFlow, EveryTripToTheBackgroundSchedulesOneReminderAndEveryReturnWithdrawsIt) {
    Game game;
    const auto file = game.dir / "notifications.json";
    auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        const auto before = std::chrono::system_clock::now();
        game.ask("pause");
        const auto after = std::chrono::system_clock::now();
        Json state = fileJson(file);
        ASSERT_EQ(state["pending"].size(), 1u) << state.dump();
        const Json& reminder = state["pending"][0];
        EXPECT_EQ(reminder["title"], "Play game");
        EXPECT_EQ(reminder["text"], "You have not logged in for 24 Hours");
        EXPECT_EQ(reminder["channelId"], "game_123");
        auto millis = [](auto time) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       (time + std::chrono::hours(24)).time_since_epoch())
                .count();
        };
        EXPECT_GE(reminder["fireTimeMs"].get<std::int64_t>(), millis(before) - 1);
        EXPECT_LE(reminder["fireTimeMs"].get<std::int64_t>(), millis(after) + 1);
        ASSERT_EQ(state["channels"].size(), 1u);
        EXPECT_EQ(state["channels"][0]["id"], "game_123");
        EXPECT_EQ(state["channels"][0]["name"], "Test Channel");

        game.ask("resume");
        state = fileJson(file);
        EXPECT_TRUE(state["pending"].empty()) << state.dump();
        EXPECT_TRUE(state["channels"].empty());
    };
    check("loading screen");
    game.toTheMenu();
    check("menu");
    game.playFromTheMenu("LimitedTries", "Mode3LevelSelection/Levels/Grid3X2");
    check("board");
    check("board, again");
}

TEST(MenuFlow, BothSharesReachTheShareSheetAndTheScreenshotIsTheDrawnScreen) {
    Game game({"--render"});
    const auto shares = game.dir / "shares.jsonl";
    game.toTheMenu();
    game.ask("press Share");
    auto lines = jsonLines(shares);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["subject"], "Lumapip");
    EXPECT_EQ(lines[0]["text"],
              "Come Play this amazing memory game! \n https://play.google.com/store/apps/details?id=com.lumapip.game");
    EXPECT_TRUE(lines[0]["files"].empty());

    game.playFromTheMenu("NoTimeLimit", "Mode1LevelSelection/Levels/Grid3X2");
    game.winBoard("MMM");
    game.closeTrivia();
    game.ask("press ShareScreenShot");
    lines = jsonLines(shares);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["subject"], "");
    EXPECT_EQ(lines[1]["text"], "Come and play this exciting game. I have won this level");
    ASSERT_EQ(lines[1]["files"].size(), 1u);
    const std::filesystem::path picture = game.dir / "Cache" / "shared img.png";
    EXPECT_EQ(lines[1]["files"][0]["path"], picture.string());
    EXPECT_EQ(lines[1]["files"][0]["type"], "");

    // The PNG's header: 720 x 1280, 8 bits, colour type 2 (RGB without alpha).
    std::ifstream in(picture, std::ios::binary);
    std::vector<unsigned char> head(26);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), 26));
    auto word = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(word(16), 720);
    EXPECT_EQ(word(20), 1280);
    EXPECT_EQ(head[24], 8);
    EXPECT_EQ(head[25], 2);
    EXPECT_EQ(lines[1]["files"][0]["size"], std::filesystem::file_size(picture));
}

}  // namespace
