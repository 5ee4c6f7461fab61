// How the board feels, through the console of the real game: a turning tile is drawn mid
// flip (and not with the reduce-motion setting), losing the window's focus pauses a
// countdown that then goes on from where it stood, a lost level shows its last press
// before a card that says why, and the pause button does nothing once the level is over.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Png.h"
#include "support/BoardMoves.h"
#include "support/GameProcess.h"
#include "support/Pixels.h"
#include "support/TempFolder.h"
#include "support/game/TileLayout.h"

namespace {

using testsupport::pairsOf;

using Json = nlohmann::ordered_json;
using testsupport::Conversation;

// Pixels of `area` whose colour differs between the two screenshots.
int differingPixels(const std::filesystem::path& a, const std::filesystem::path& b, engine::Rect area) {
    // Both files are read and decoded before a pixel is compared, and a failure at either stage
    // records a test failure and returns -1. That value also fails the callers' checks, since -1
    // is neither above a share of the tile nor equal to 0, so an absent picture cannot pass for an
    // unchanged one.
    auto first = engine::readFile(a, 64 << 20), second = engine::readFile(b, 64 << 20);
    if (!first || !second) {
        ADD_FAILURE() << "no screenshot " << a << " or " << b;
        return -1;
    }
    auto one = engine::decodePng(*first), other = engine::decodePng(*second);
    // The loops use the same x and y in both pictures, so their sizes have to agree.
    if (!one || !other || one->width != other->width || one->height != other->height) {
        ADD_FAILURE() << "screenshots that cannot be compared";
        return -1;
    }
    int differing = 0;
    // The edges are cut to whole pixels and the far edge is left out: x 10.5 with width 20 covers
    // columns 10 to 29.
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.h); ++y) {
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.w); ++x) {
            // The comparison adds 0 or 1, with no tolerance: the slightest change of colour counts
            // as a whole pixel.
            differing += testsupport::rgbAt(*one, x, y) != testsupport::rgbAt(*other, x, y);
        }
    }
    return differing;
}

TEST(BoardFeel, AScreenshotOneFrameIntoATurnShowsTheFlipUnlessMotionIsReduced) {
    const engine::Rect tile = testsupport::tileRects("Grid3X2").at(0);
    // An empty rectangle would compare no pixels, and the reduced-motion check for zero
    // differences would then pass without looking at anything.
    ASSERT_GT(tile.w, 0.0f);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "motion reduced" : "motion on");
        const testsupport::TempFolder dir(reduced ? "reduced" : "moving");
        const auto data = dir / "data";
        std::filesystem::create_directories(data);
        // The preference has to be in the data folder before the game is started on it two lines
        // down.
        if (reduced) std::ofstream(data / "prefs.json") << R"({"ReduceMotion":1})";
        const auto down = dir / "down.png", mid = dir / "mid.png", up = dir / "up.png";
        Conversation game(data);
        ASSERT_EQ(game.ask("play NoTimeLimit 1")["scene"], "GameScene");
        // This is the face-down reference, so it has to be taken before the tile is pressed.
        ASSERT_TRUE(game.ask("screenshot " + down.string()).contains("screenshot"));
        ASSERT_EQ(game.ask("tile 0")["pressed"], 0);
        EXPECT_EQ(game.ask("board")["tiles"][0]["faceUp"], true) << "face up from the press on";
        // A single frame lets a turn begin but not end; the half second before the third
        // screenshot gives it time to finish.
        game.ask("frames 1");
        ASSERT_TRUE(game.ask("screenshot " + mid.string()).contains("screenshot"));
        game.ask("step 0.5");
        ASSERT_TRUE(game.ask("screenshot " + up.string()).contains("screenshot"));
        EXPECT_EQ(game.ask("quit")["quit"], true);
        EXPECT_EQ(game.finish(), 0);

        // The thresholds are shares of the tile, so they hold at any tile size. A tile of 100 by
        // 120 has 12000 pixels: face up and face down must differ in more than 3000, mid flip from
        // either in more than 1200.
        const int area = static_cast<int>(tile.w * tile.h);
        EXPECT_GT(differingPixels(down, up, tile), area / 4) << "a face-up tile looks unlike a face-down one";
        if (reduced) {
            EXPECT_EQ(differingPixels(mid, up, tile), 0) << "no flip: the face is there at once";
        } else {
            // Both comparisons are needed: a tile still drawn face down fails this one, and a tile
            // that jumps straight to its face fails the next.
            EXPECT_GT(differingPixels(mid, down, tile), area / 10) << "mid flip is not the face-down tile";
            EXPECT_GT(differingPixels(mid, up, tile), area / 10) << "mid flip is not the face-up tile";
        }
    }
}

TEST(BoardFeel, LosingTheWindowsFocusPausesTheCountdownAndItGoesOnFromWhereItStood) {
    const testsupport::TempFolder dir("data");
    Conversation game(dir);
    ASSERT_EQ(game.ask("play TimeChallenge 2")["scene"], "GameScene");
    const auto pairs = pairsOf(game.ask("board"));
    // One tile of each of the first two pairs is pressed below.
    ASSERT_GE(pairs.size(), 2u);
    game.ask("tile " + std::to_string(pairs[0][0]));
    const float left = game.ask("board")["timer"].get<float>();
    ASSERT_LT(left, 30.0f) << "the press started the countdown";

    EXPECT_EQ(game.ask("focus lost")["focused"], false);
    // Less than 30 seconds are left, so 40 seconds of a running countdown would lose the level.
    game.ask("step 40");
    EXPECT_EQ(game.ask("focus gained")["focused"], true);
    const Json board = game.ask("board");
    EXPECT_EQ(board["active"], true) << "the level is not lost";
    // Exact equality is meant here, since a paused clock must not lose even one frame.
    EXPECT_EQ(board["timer"].get<float>(), left) << "the clock has not moved";
    EXPECT_EQ(game.ask("object PauseScreen")["activeInScene"], true) << "the pause screen is up on return";
    EXPECT_EQ(game.ask("object LoseScreen")["activeInScene"], false);

    // Resumed, the next press starts the clock from the time that was left.
    EXPECT_EQ(game.ask("press PausePopUp")["pressed"], "PausePopUp");
    // This tile belongs to another pair than the one pressed before the pause, so it is a fresh
    // press and not a repeat.
    game.ask("tile " + std::to_string(pairs[1][0]));
    game.ask("step 1");
    // At 60 frames a second the tolerance of 0.05 allows three frames either way: from 29.9 the
    // clock must read about 28.9.
    EXPECT_NEAR(game.ask("board")["timer"].get<float>(), left - 1, 0.05);
    EXPECT_EQ(game.ask("focus wandered")["error"], "usage: focus lost|gained");
    game.ask("quit");
    EXPECT_EQ(game.finish(), 1) << "the one usage error";
}

TEST(BoardFeel, ALostLevelShowsItsLastPressThenACardThatSaysWhy) {
    const testsupport::TempFolder dir("data");
    Conversation game(dir);
    ASSERT_EQ(game.ask("play LimitedTries 1")["scene"], "GameScene");
    const Json board = game.ask("board");
    const auto pairs = pairsOf(board);
    // The budget is taken from the board as it stood before the first press.
    const int budget = board["noOfMoves"].get<int>();
    // One tile of each picture in turn: no two presses in a row match.
    for (int press = 0; press < budget; ++press) {
        // The index runs 0, 1, 2, 0 and so on, so the board needs at least three pairs. Only the
        // first tile of a pair is ever pressed, which means the moves run out with no pair found.
        game.ask("tile " + std::to_string(pairs[static_cast<std::size_t>(press % 3)][0]));
    }
    // No time is stepped between the last press and these checks, so they see the beat before the
    // card; the step of 0.6 seconds below carries the game past it.
    EXPECT_EQ(game.ask("board")["active"], true) << "the last press stays in view";
    EXPECT_EQ(game.ask("object LoseScreen")["activeInScene"], false);
    EXPECT_EQ(game.ask("object LevelNo")["activeInScene"], false) << "the level chip goes, as on a win";
    game.ask("step 0.6");
    EXPECT_EQ(game.ask("board")["active"], false);
    EXPECT_EQ(game.ask("object LoseScreen")["activeInScene"], true);
    EXPECT_EQ(game.ask("object LosePopUp/Reason")["text"], "Out of moves");
    game.ask("quit");
    EXPECT_EQ(game.finish(), 0);
}

// Whether the object is on the screen; an object that is not there at all is not.
bool onScreen(Conversation& game, const std::string& name) {
    // An answer that is only an error has no such field, and the default turns it into false. Such
    // an ask still counts as a failed command in the game's exit status.
    return game.ask("object " + name).value("activeInScene", false);
}

TEST(BoardFeel, PauseDoesNothingOnceTheLevelIsOverSoNoBannerComesBackOverTheCard) {
    struct Case {
        const char* how;
        const char* mode;
        const char* card;  // shown once the level's end has played out
    };
    for (const Case& c : {Case{"lost by moves, in the beat before the card", "LimitedTries", "LoseScreen"},
                          Case{"won, during the win's effect", "NoTimeLimit", "TriviaScreen"}}) {
        SCOPED_TRACE(c.how);
        const testsupport::TempFolder dir("data");
        Conversation game(dir);
        ASSERT_EQ(game.ask(std::string("play ") + c.mode + " 1")["scene"], "GameScene");
        game.ask("step 1");
        // The banner has to be seen up first, or the later checks that it is gone would also hold
        // for a game that never shows it.
        ASSERT_TRUE(onScreen(game, "HouseBanner")) << "the banner is up during play";
        const Json board = game.ask("board");
        const auto pairs = pairsOf(board);
        if (std::string(c.mode) == "LimitedTries") {
            // The limit comes from the copy of the board made before the presses, so it stays
            // fixed while the loop uses up the moves.
            for (int press = 0; press < board["noOfMoves"].get<int>(); ++press) {
                game.ask("tile " + std::to_string(pairs[static_cast<std::size_t>(press % 3)][0]));
            }
        } else {
            for (const auto& pair : pairs) {
                // The two tiles of a pair are pressed one after the other, so each pair matches
                // and the last press wins the level.
                for (int tile : pair) game.ask("tile " + std::to_string(tile));
            }
        }
        // If the card were already up, the pause press below would test a different moment, so the
        // case stops here.
        ASSERT_EQ(game.ask("board")["active"], true) << "still in the beat before the card";
        EXPECT_FALSE(onScreen(game, "HouseBanner")) << "the level's end takes the banner away";

        // The answer is not checked, because the press may be refused or ignored; what counts is
        // whether the pause screen appears.
        game.ask("press Pause");
        const bool paused = onScreen(game, "PausePopUp");
        EXPECT_FALSE(paused) << "no pause screen on a finished level";
        if (paused) game.ask("press PausePopUp");  // as a player who saw one would
        game.ask("step 1");
        EXPECT_TRUE(onScreen(game, c.card));
        EXPECT_FALSE(onScreen(game, "HouseBanner")) << "no banner over the card";
        game.ask("quit");
        game.finish();  // its status counts the asks for objects that are not there
    }
}

}  // namespace
