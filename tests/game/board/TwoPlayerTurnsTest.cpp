// Whose turn it is and who won, for two players at one board.

#include "board/TwoPlayerTurns.h"

#include <string>

#include <gtest/gtest.h>

#include "support/game/HeadlessWorld.h"

namespace {

// "M" a match, "x" a miss, in the order they happen.
TwoPlayerTurns played(const std::string& presses) {
    TwoPlayerTurns turns;
    for (const char c : presses) {
        if (c == 'M') {
            turns.matched();
        } else {
            turns.missed();
        }
    }
    return turns;
}

TEST(TwoPlayerTurns, MatchesKeepTheTurnMissesPassItAndTheOutcomeNamesTheWinner) {
    const struct {
        const char* presses;
        int turn;
        int first, second;
        const char* outcome;
    } cases[] = {
        {"", 1, 0, 0, "Draw"},
        {"M", 1, 1, 0, "Player 1 wins"},
        {"x", 2, 0, 0, "Draw"},
        {"xM", 2, 0, 1, "Player 2 wins"},
        {"xMMx", 1, 0, 2, "Player 2 wins"},
        {"MxMxx", 2, 1, 1, "Draw"},
        {"MMxMxM", 1, 3, 1, "Player 1 wins"},
    };
    // The lines are written in the player's language: a world's engine has no catalog and speaks English.
    const testsupport::HeadlessWorld english("turns", {.seed = 1});
    const engine::Engine& engine = english.engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        const TwoPlayerTurns turns = played(c.presses);
        EXPECT_EQ(turns.turn(), c.turn);
        EXPECT_EQ(turns.score(1), c.first);
        EXPECT_EQ(turns.score(2), c.second);
        EXPECT_EQ(turns.outcome(engine), c.outcome);
        EXPECT_EQ(turns.turnLine(engine), "Player " + std::to_string(c.turn) + "'s turn");
    }
    EXPECT_EQ(played("MxM").scoreLine(engine), "Player 1: 1   Player 2: 1");
    EXPECT_EQ(TwoPlayerTurns().score(3), 0);
}

}  // namespace
