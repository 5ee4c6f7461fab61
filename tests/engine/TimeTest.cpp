/*
 * Runs sixty frames at each of several time scales and compares the clock before and after.
 * Unscaled time must advance by one second whatever the scale, scaled time by the scale that was
 * applied, and the frame count and update calls by sixty.
 */
#include "engine/Time.h"

#include <gtest/gtest.h>

#include "tests/engine/EngineFixture.h"

namespace {

class TimeTest : public enginetest::EngineTest {};

TEST_F(TimeTest, EachFrameAdvancesTheClockByItsLengthTimesTheTimeScale) {
    struct Case {
        const char* name;
        float scale;
        float appliedScale;
    };
    const Case cases[] = {
        {"normal speed", 1, 1},
        {"half speed", 0.5f, 0.5f},
        {"stopped", 0, 0},
        {"a negative scale stops time", -2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.setTimeScale(c.scale);
        // Held as a copy, so it keeps the values from before the frames while the engine's clock
        // moves on.
        const engine::Time before = engine.time();
        auto& counter = record(make(c.name));
        int updates = 0;
        counter.on["update"] = [&] { ++updates; };
        engine.runFrames(60);

        const engine::Time& now = engine.time();
        EXPECT_EQ(now.timeScale, c.appliedScale);
        EXPECT_EQ(now.frameCount, before.frameCount + 60);
        EXPECT_NEAR(now.unscaledTime - before.unscaledTime, 1.0, 1e-9);
        // At half speed each frame adds 0.5 / 60, so sixty frames add 0.5.
        EXPECT_NEAR(now.time - before.time, c.appliedScale, 1e-9);
        EXPECT_FLOAT_EQ(now.unscaledDeltaTime, 1.0f / 60);
        EXPECT_FLOAT_EQ(now.deltaTime, c.appliedScale / 60);
        EXPECT_EQ(updates, 60) << "updates run at every time scale";
        counter.gameObject().destroy();
        engine.runFrame();
    }
}

}  // namespace
