// Presses judged two at a time: a missed pair stays up until the next press turns it
// back, a matched pair bursts and fades, the score adds and doubles, hints reveal.

#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

// Every test deals a level with play, takes its tile indices from openPairs or missPair after the
// deal, since the seed decides where pictures lie, and then presses tiles and lets time run. What
// the presses did is read back from the board, the tiles, the score and the recorded sounds. The
// order of the presses carries the meaning: the first opens an attempt, the second judges it, and
// the third both clears the old attempt and opens the next.
class PressTest : public GameSceneTest {
protected:
    PressTest() { Globals::sound = true; }
};

TEST_F(PressTest, AMissStaysFaceUpUntilTheNextPressTurnsItBackAndOpensTheNextAttempt) {
    play("NoTimeLimit", 2);
    // One tile from each of three pairs, so a, b and c all differ, and pairs[2].second is the
    // known twin of c.
    auto pairs = openPairs();
    const std::size_t a = pairs[0].first, b = pairs[1].first, c = pairs[2].first;
    // The clip list is compared whole further down, so sounds from the start of the level must be
    // gone.
    backend.recorder().clear();

    press(a);
    press(b);
    EXPECT_TRUE(faceUp(a) && faceUp(b));
    EXPECT_FALSE(pressable(a) || pressable(b)) << "a face-up tile cannot be pressed again";
    EXPECT_EQ(clips(), (std::vector<std::string>{tileObject(a).name() + ":click", tileObject(b).name() + ":click"}));
    seconds(3);
    EXPECT_TRUE(faceUp(a) && faceUp(b)) << "a missed pair waits for the next press";

    press(c);
    EXPECT_FALSE(faceUp(a) || faceUp(b));
    EXPECT_TRUE(pressable(a) && pressable(b));
    EXPECT_TRUE(faceUp(c));
    EXPECT_EQ(clips().back(), "Grid4X3:unmatch");
    EXPECT_EQ(board().previouslySlctdTile.get(), &tileObject(c))
        << "the third press is the first pick of the next attempt";
    EXPECT_EQ(board().tilesCurrentlyActive.size(), 1u);

    // The twin of c completes a match only if c was kept as the first pick and the missed tiles
    // left the attempt.
    press(pairs[2].second);
    EXPECT_EQ(board().matchesAchieved, 1);
}

TEST_F(PressTest, TheScoreAddsTwoAfterATurnedBackPairAndDoublesOnEveryMatchInARow) {
    play("NoTimeLimit", 6);  // 6 x 6: room for a long run
    // The first match adds 2 to 0, because doubling nothing would give nothing. Then 2 doubles to
    // 4 and 8, the match after the turned-back pair gives 8 + 2 = 10, and the next doubles again
    // to 20.
    EXPECT_EQ(playMatches("MMMTM"), (std::vector<int>{2, 4, 8, 10, 20}));
    EXPECT_EQ(ui().tries->text, "20");
}

TEST_F(PressTest, AMatchedPairBurstsFadesAndIsNotTurnedBackByAPressRightAfterIt) {
    play("NoTimeLimit", 2);
    auto pairs = openPairs();
    const auto [a, b] = pairs[0];
    press(a);
    press(b);
    press(pairs[1].first);  // while the pair still turns: the burst is not even there yet

    EXPECT_TRUE(faceUp(a) && faceUp(b)) << "the matched pair was turned back";
    EXPECT_FALSE(pressable(a) || pressable(b));
    EXPECT_EQ(board().previouslySlctdTile.get(), &tileObject(pairs[1].first));
    // Once the second face is whole (0.15 s) the pair hops, bursts 0.1 s later and clears
    // 0.1 s after that.
    seconds(0.4);
    // The pair is clear after 0.15 + 0.1 + 0.1 = 0.35 s, so the 0.4 s wait leaves 0.05 s of slack.
    EXPECT_EQ(alpha(a), 0.0f);
    EXPECT_EQ(alpha(b), 0.0f);
    EXPECT_EQ(tile(a)._rawImage->color.a, 0.0f) << "the face fades with its tile";
    ASSERT_TRUE(board().Explosion1 && board().Explosion2);
    EXPECT_EQ(board().Explosion1->parent(), &tileObject(a));
    EXPECT_EQ(board().Explosion2->parent(), &tileObject(b));
    EXPECT_EQ(clips().back(), "Grid4X3:match");

    // The bursts stay until the next press.
    press(pairs[1].second);
    // This press also completes the second pair, but its own bursts come only after the turn, so
    // both handles are empty at this moment.
    EXPECT_FALSE(board().Explosion1 || board().Explosion2);
    EXPECT_EQ(board().matchesAchieved, 2);
}

TEST_F(PressTest, AHintDuringAMissShowsEveryFaceAndLeavesOnlyTheMissUpAfter) {
    play("NoTimeLimit", 2);
    const auto [a, b] = missPair();
    press(a);
    press(b);
    board().AllImages();
    for (std::size_t i = 0; i < tileCount(); ++i) EXPECT_TRUE(faceUp(i)) << "tile " << i;

    seconds(board().hintTime + 0.05);
    for (std::size_t i = 0; i < tileCount(); ++i) EXPECT_EQ(faceUp(i), i == a || i == b) << "tile " << i;
    EXPECT_FALSE(pressable(a) || pressable(b)) << "the miss is still waiting to be turned back";
}

TEST_F(PressTest, ATilePressedDuringAHintStaysUpWhenTheHintEnds) {
    play("NoTimeLimit", 2);
    board().AllImages();
    const std::size_t a = openPairs()[0].first;
    // The tile already shows its face because of the hint, yet the press must count as a pick, or
    // the end of the hint would turn it down.
    press(a);
    seconds(board().hintTime + 0.05);
    for (std::size_t i = 0; i < tileCount(); ++i) EXPECT_EQ(faceUp(i), i == a) << "tile " << i;
}

TEST_F(PressTest, OnlyTheFirstPressStartsTheClock) {
    play("NoTimeLimit", 2);
    seconds(2);
    EXPECT_FALSE(clock().startTimer);
    EXPECT_EQ(clock().timer, 0.0f);
    press(openPairs()[0].first);
    seconds(2);
    EXPECT_TRUE(clock().startTimer);
    EXPECT_NEAR(clock().timer, 2.0, 0.05);
}

TEST_F(PressTest, ALongStreakOnTheBiggestBoardStopsAtTheLargestScoreInsteadOfTurningNegative) {
    play("NoTimeLimit", 10);
    std::vector<int> scores;
    while (!openPairs().empty()) {
        matchOnePair();
        scores.push_back(board().tries);
        ASSERT_GT(board().tries, 0) << "after match " << scores.size();
    }
    // Match n of an unbroken streak scores 2 to the power n, so index 29 holds 2^30. Match 31
    // would need 2^31, one more than an int can hold, and stops at 2147483647. Match 32 shows that
    // doubling the largest score leaves it there.
    ASSERT_EQ(scores.size(), 32u);
    EXPECT_EQ(scores[29], 1 << 30);
    EXPECT_EQ(scores[30], 2147483647);
    EXPECT_EQ(scores[31], 2147483647);
    EXPECT_EQ(Globals::levelScore, 2147483647);
}

}  // namespace
