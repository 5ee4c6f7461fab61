// Play for every player, through the console of the real game: two players taking turns on
// one board, the spoken game, and the grown-ups' check before the shop and sharing.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/PictureSets.h"
#include "support/BoardMoves.h"
#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

using testsupport::pairsOf;

using Json = nlohmann::ordered_json;
using testsupport::Conversation;

class Game {
public:
    Game() : console(dir.path()) {}

    Json ask(const std::string& command) {
        Json answer = console.ask(command);
        EXPECT_FALSE(answer.contains("error")) << command << ": " << answer.dump();
        return answer;
    }
    bool shown(const std::string& panel) { return ask("panels").value(panel, false); }
    std::string textOf(const std::string& path) { return ask("object " + path).value("text", ""); }

    /// Past the loading screen (every picture in) and the sign-in panel, to the main menu.
    void toTheMenu() {
        for (int i = 0; i < 120 && !shown("SignInPanel"); ++i) ask("frames 10");
        ASSERT_TRUE(shown("SignInPanel"));
        ask("press Continue");
        ASSERT_TRUE(shown("MenuPanel"));
    }
    /// Flip a settings switch by pressing its shown face, then back to the menu.
    void flip(const std::string& face) {
        ask("press Settings");
        ask("press " + face);
        ask("press SettingPanel/Back");
    }

    // The folder first: the game is started in it.
    testsupport::TempFolder dir{"players-play"};
    Conversation console;
};

// ---------------------------------------------------------------- two players

TEST(TwoPlayers, AMissPassesTheTurnAMatchKeepsItAndTheCardNamesTheWinnerWithNothingKept) {
    Game game;
    game.toTheMenu();
    const Json recordsBefore = game.ask("records");
    const Json treeBefore = game.ask("tree");
    // Chosen from the menu as a player does: any level's grid is open.
    game.ask("press Play");
    game.ask("press TwoPlayers");
    ASSERT_TRUE(game.shown("TwoPlayersLevelSelection"));
    game.ask("press TwoPlayersLevelSelection/Levels/Grid4X3");
    game.ask("frames 3");
    Json board = game.ask("board");
    ASSERT_EQ(board["turn"], 1);
    const auto pairs = pairsOf(board);
    ASSERT_EQ(pairs.size(), 6u);
    EXPECT_EQ(game.textOf("Header/Turn/Player"), "Player 1's turn");

    // Player 1 misses: player 2 plays.
    game.ask("tile " + std::to_string(pairs[0][0]));
    game.ask("tile " + std::to_string(pairs[1][0]));
    board = game.ask("board");
    EXPECT_EQ(board["turn"], 2);
    EXPECT_EQ(board["scores"], Json::array({0, 0}));
    EXPECT_EQ(game.textOf("Header/Turn/Player"), "Player 2's turn");

    // Player 2 finds a pair (the first press turns the missed pair back) and plays on.
    game.ask("tile " + std::to_string(pairs[0][1]));
    game.ask("tile " + std::to_string(pairs[0][0]));
    board = game.ask("board");
    EXPECT_EQ(board["turn"], 2);
    EXPECT_EQ(board["scores"], Json::array({0, 1}));
    EXPECT_EQ(game.textOf("Header/Turn/Scores"), "Player 1: 0   Player 2: 1");

    // Player 2 misses once more; player 1 then finds two pairs, player 2 the last three.
    game.ask("tile " + std::to_string(pairs[1][0]));
    game.ask("tile " + std::to_string(pairs[2][0]));
    for (const std::size_t pair : {1u, 2u}) {
        game.ask("tile " + std::to_string(pairs[pair][1]));
        game.ask("tile " + std::to_string(pairs[pair][0]));
        EXPECT_EQ(game.ask("board")["turn"], 1);
    }
    game.ask("tile " + std::to_string(pairs[3][0]));
    game.ask("tile " + std::to_string(pairs[4][0]));
    for (const std::size_t pair : {3u, 4u, 5u}) {
        game.ask("tile " + std::to_string(pairs[pair][1]));
        game.ask("tile " + std::to_string(pairs[pair][0]));
    }
    board = game.ask("board");
    EXPECT_EQ(board["scores"], Json::array({2, 4}));
    game.ask("step 1");
    ASSERT_TRUE(game.shown("TwoPlayerResult"));
    EXPECT_FALSE(game.shown("TriviaScreen"));
    EXPECT_EQ(game.textOf("TwoPlayerCard/Outcome"), "Player 2 wins");
    EXPECT_EQ(game.textOf("TwoPlayerCard/Scores"), "Player 1: 2   Player 2: 4");

    // Nothing of the board is kept: no score or stars in the records, nothing in the tree.
    EXPECT_EQ(game.ask("records"), recordsBefore);
    EXPECT_EQ(game.ask("tree"), treeBefore);
    EXPECT_EQ(game.ask("globals")["levelScore"], 0);
}

// ---------------------------------------------------------------- the spoken game

TEST(SpokenGame, ATurnedTileSaysItsPictureOnlyWithSpeakAndSoundOn) {
    const struct {
        const char* name;
        bool speak;
        bool sound;
    } cases[] = {
        {"speak and sound on", true, true},
        {"sound off", true, false},
        {"speak off", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.toTheMenu();
        // Through the settings panel, the way a player switches them.
        if (c.speak) game.flip("SpeakOff");
        if (!c.sound) game.flip("SoundOn");
        EXPECT_EQ(game.ask("prefs").value("Speak", 0), c.speak ? 1 : 0);
        game.ask("play NoTimeLimit 1");
        game.ask("spoken");
        const Json tile = game.ask("board")["tiles"][0];
        game.ask("tile 0");
        const Json spoken = game.ask("spoken")["spoken"];
        if (!(c.speak && c.sound)) {
            EXPECT_EQ(spoken, Json::array());
            continue;
        }
        // The animals downloaded from the store, "N.png": said by what they show.
        const int number = std::stoi(tile["picture"].get<std::string>());
        ASSERT_EQ(spoken.size(), 1u) << spoken.dump();
        EXPECT_EQ(spoken[0], pictureName(PictureSet::Animals, number)) << tile.dump();
    }
}

TEST(SpokenGame, AMissTheStandingAndTheFocusedButtonAreSaid) {
    Game game;
    game.toTheMenu();
    game.flip("SpeakOff");
    game.ask("play LimitedTries 1");
    const auto pairs = pairsOf(game.ask("board"));
    game.ask("tile " + std::to_string(pairs[0][0]));
    game.ask("tile " + std::to_string(pairs[1][0]));
    game.ask("key s");
    // The first key focuses the screen's first button; the next moves down onto the board.
    game.ask("key right");
    game.ask("key down");
    const Json spoken = game.ask("spoken")["spoken"];
    ASSERT_EQ(spoken.size(), 6u) << spoken.dump();
    EXPECT_EQ(spoken[2], "No match.");
    EXPECT_EQ(spoken[3], "Score 0. 8 moves left.");
    EXPECT_EQ(spoken[4], "Pause");
    EXPECT_EQ(spoken[5].get<std::string>().rfind("Tile ", 0), 0u) << spoken.dump();
}

// ---------------------------------------------------------------- the grown-ups' check

TEST(ParentalGate, WithTheGateOnTheShopAndTheStoreLinkOpenOnlyAfterARightAnswer) {
    Game game;
    game.toTheMenu();
    // Off: the shop opens at once.
    game.ask("press Shop");
    EXPECT_TRUE(game.shown("ShopPanel"));
    EXPECT_FALSE(game.ask("gate")["asking"].get<bool>());
    game.ask("press ShopPanel/Back");

    game.flip("GateOff");
    EXPECT_EQ(game.ask("prefs").value("ParentalGate", 0), 1);
    game.ask("press Shop");
    EXPECT_FALSE(game.shown("ShopPanel"));
    Json gate = game.ask("gate");
    ASSERT_TRUE(gate["asking"].get<bool>());
    EXPECT_EQ(gate["target"], "Shop");

    // Four different answers, one of them the sum asked for.
    const auto sumOf = [](const Json& asked) {
        const std::string question = asked["question"];
        return std::stoi(question.substr(0, question.find('+'))) + std::stoi(question.substr(question.find('+') + 1));
    };
    const auto choices = gate["choices"].get<std::vector<int>>();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(std::count(choices.begin(), choices.end(), sumOf(gate)), 1);
    EXPECT_EQ(std::set<int>(choices.begin(), choices.end()).size(), 4u);

    // Wrong, chosen among the four and typed: the shop stays closed and a new question comes.
    int wrong = choices[0] == sumOf(gate) ? choices[1] : choices[0];
    Json answer = game.ask("gate answer " + std::to_string(wrong));
    EXPECT_FALSE(answer["right"].get<bool>());
    EXPECT_TRUE(answer["asking"].get<bool>());
    answer = game.ask("gate answer 1000");
    EXPECT_FALSE(answer["right"].get<bool>());
    EXPECT_FALSE(game.shown("ShopPanel"));

    // Right: the shop opens.
    answer = game.ask("gate answer " + std::to_string(sumOf(game.ask("gate"))));
    EXPECT_TRUE(answer["right"].get<bool>());
    EXPECT_EQ(answer["opened"], "Shop");
    EXPECT_TRUE(game.shown("ShopPanel"));
    game.ask("press ShopPanel/Back");

    // The store link: cancelled, nothing is shared; answered, it is.
    const auto shares = [&] {
        std::ifstream in(game.dir.path() / "shares.jsonl");
        return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    };
    game.ask("press Share");
    EXPECT_EQ(game.ask("gate")["target"], "Share");
    EXPECT_FALSE(game.ask("gate cancel")["asking"].get<bool>());
    EXPECT_EQ(shares(), 0);
    game.ask("press Share");
    game.ask("gate answer " + std::to_string(sumOf(game.ask("gate"))));
    game.ask("frames 2");
    EXPECT_EQ(shares(), 1);
}

}  // namespace
