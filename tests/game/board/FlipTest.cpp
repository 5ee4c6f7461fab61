// How a turn looks: a pressed tile is face up at once and flips on screen over the next
// 0.15 s; a turned-back pair flips face first; a matched pair shows both faces whole, hops,
// then bursts. With the player's reduce-motion setting none of it moves, and the match
// effect keeps its pace from the match itself.

#include "state/ReduceMotion.h"
#include "tests/game/GameSceneFixture.h"

namespace {

using gametest::GameSceneTest;

class FlipTest : public GameSceneTest {
protected:
    void reduceMotion() { ReduceMotion::set(engine, true); }
    engine::Vec2 scaleOf(std::size_t i) const { return tileObject(i).scale; }
    engine::Vec2 faceScaleOf(std::size_t i) const { return tileObject(i).child(0)->scale; }
    engine::GameObject* turningFace(std::size_t i) const { return tileObject(i).findChild("TurningFace"); }
    bool turningFaceShown(std::size_t i) const { return turningFace(i) && turningFace(i)->activeSelf(); }
    /// Frames of the flip's first and second half at 60 frames a second.
    static constexpr int kHalf = 4;  // 0.075 s is 4.5 frames
};

TEST_F(FlipTest, APressedTileIsFaceUpAtOnceAndFlipsBackToEdgeThenFaceFromEdge) {
    play("NoTimeLimit", 2);
    const std::size_t a = openPairs()[0].first;
    press(a);
    EXPECT_TRUE(faceUp(a)) << "the press is judged at once";
    EXPECT_FALSE(pressable(a));
    // The press's own frame is drawn a sixtieth into the flip.
    EXPECT_NEAR(scaleOf(a).x, 1 - (1.0f / 60) / (Tile::kFlipSeconds / 2), 1e-4);
    EXPECT_EQ(faceScaleOf(a).x, 0.0f) << "the back turns away first";
    float narrowest = scaleOf(a).x;
    for (int f = 0; f < kHalf; ++f) {
        engine.runFrame();
        narrowest = std::min(narrowest, scaleOf(a).x);
    }
    EXPECT_LT(narrowest, 0.2f) << "down to an edge";
    EXPECT_EQ(faceScaleOf(a).x, 1.0f) << "past the edge the face widens";
    EXPECT_GT(scaleOf(a).x, 0.0f);
    EXPECT_LT(scaleOf(a).x, 1.0f);
    seconds(Tile::kFlipSeconds);
    EXPECT_EQ(scaleOf(a), (engine::Vec2{1, 1}));
    EXPECT_EQ(faceScaleOf(a), (engine::Vec2{1, 1}));
    EXPECT_EQ(tile(a).flipSecondsLeft(), 0.0f);
}

TEST_F(FlipTest, ATurnedBackPairIsFaceDownAtOnceAndShowsItsFaceTurningAwayFirst) {
    play("NoTimeLimit", 2);
    const auto [a, b] = missPair();
    press(a);
    press(b);
    seconds(1);
    press(openPairs()[2].first);
    EXPECT_FALSE(faceUp(a) || faceUp(b)) << "the board reports them face down from the press on";
    EXPECT_TRUE(pressable(a) && pressable(b));
    for (std::size_t i : {a, b}) {
        ASSERT_TRUE(turningFaceShown(i)) << "tile " << i;
        EXPECT_LT(scaleOf(i).x, 1.0f);
        EXPECT_EQ(turningFace(i)->getComponent<engine::PictureDisplay>()->picture, tile(i)._rawImage->picture)
            << "the face that turns away is the tile's own";
    }
    engine.runFrames(kHalf + 1);
    EXPECT_FALSE(turningFaceShown(a)) << "past the edge the back widens";
    seconds(Tile::kFlipSeconds);
    EXPECT_EQ(scaleOf(a), (engine::Vec2{1, 1}));
    EXPECT_EQ(tileObject(a).child(0)->name(), "Picture") << "the face is still the tile's first child";
}

TEST_F(FlipTest, AMatchedPairShowsBothFacesWholeThenHopsTogetherBurstsAndFades) {
    play("NoTimeLimit", 2);
    const auto [a, b] = openPairs()[0];
    press(a);
    seconds(1);
    press(b);
    EXPECT_EQ(board().matchesAchieved, 1) << "judged at once";
    EXPECT_EQ(board().tries, 2);

    // Nothing covers the second face or moves the pair while that face turns up.
    int framesTurning = 0;
    while (tile(b).flipSecondsLeft() > 0) {
        EXPECT_FALSE(board().Explosion1 || board().Explosion2) << "a burst over a face not yet seen";
        EXPECT_EQ(scaleOf(a).y, 1.0f) << "the hop waits for the face";
        engine.runFrame();
        ASSERT_LT(++framesTurning, 30);
    }
    EXPECT_EQ(faceScaleOf(b), (engine::Vec2{1, 1}));

    // Both faces whole: the pair grows a little and settles, in step, then bursts 0.1 s
    // after the face was whole and is gone 0.1 s after that.
    float tallest = 1;
    int framesWhole = 0;
    while (!board().Explosion1) {
        EXPECT_NEAR(scaleOf(a).y, scaleOf(b).y, 1e-4) << "frame " << framesWhole;
        tallest = std::max(tallest, scaleOf(a).y);
        engine.runFrame();
        ASSERT_LT(++framesWhole, 30);
    }
    EXPECT_GT(tallest, 1.05f);
    EXPECT_LE(tallest, 1 + Tile::kBounceGrowth);
    // About 0.1 s, a frame or two more as the waits end on frames.
    EXPECT_GE(framesWhole, 6) << "the face is seen whole before the burst";
    EXPECT_LE(framesWhole, 9);
    ASSERT_TRUE(board().Explosion2);
    EXPECT_NE(alpha(b), 0.0f);
    seconds(0.1);
    EXPECT_EQ(alpha(a), 0.0f);
    EXPECT_EQ(alpha(b), 0.0f);
    EXPECT_EQ(scaleOf(a), (engine::Vec2{1, 1}));
}

TEST_F(FlipTest, WithReducedMotionNothingMovesAndTheMatchKeepsItsPace) {
    reduceMotion();
    play("NoTimeLimit", 2);
    const auto pairs = openPairs();
    const auto [a, b] = pairs[0];
    const std::size_t c = pairs[1].first, d = pairs[2].first;
    std::vector<engine::Vec2> seen;
    auto watch = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (std::size_t i = 0; i < tileCount(); ++i) {
                seen.push_back(scaleOf(i));
                seen.push_back(faceScaleOf(i));
            }
            engine.runFrame();
        }
    };
    press(c);
    watch(3);
    press(d);  // a miss
    watch(3);
    press(a);  // turns the miss back
    EXPECT_FALSE(turningFaceShown(c) || turningFaceShown(d));
    watch(3);
    press(b);  // a match
    EXPECT_FALSE(board().Explosion1);
    watch(6);
    for (const auto& s : seen) ASSERT_EQ(s, (engine::Vec2{1, 1}));

    // The burst 0.1 s after the match, whole from its first drawn frame; the pair clear
    // 0.1 s later.
    ASSERT_TRUE(board().Explosion1);
    engine.runFrame();
    EXPECT_EQ(board().Explosion1->rect, (engine::Rect{0, 0, tileObject(a).rect.w, tileObject(a).rect.h}))
        << "the burst does not grow";
    EXPECT_NE(alpha(a), 0.0f);
    seconds(0.1);
    EXPECT_EQ(alpha(a), 0.0f);
}

}  // namespace
