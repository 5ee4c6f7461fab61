// The house banner fills after its delay in game time, so a headless script sees it
// arrive in the same frame on every run, however fast or slow the machine runs frames.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameProcess.h"
#include "support/TempFolder.h"

namespace {

/// The frame, counted from the board's start, in which the banner is first on the screen; -1 if never.
int framesUntilTheBannerShows() {
    std::vector<std::string> script{"play NoTimeLimit 1"};
    for (int i = 0; i < 60; ++i) script.insert(script.end(), {"frames 1", "object HouseBanner"});
    const testsupport::TempFolder dir{"banner"};
    const auto run = testsupport::runScript(dir, script);
    for (int frame = 1; frame <= 60; ++frame) {
        if (run.answerTo("object HouseBanner", frame - 1).contains("activeInScene")) return frame;
    }
    return -1;
}

TEST(BannerTiming, TheBannerFillsInTheSameFrameEveryRun) {
    const int first = framesUntilTheBannerShows();
    // Half a second by default: 30 frames of 1/60 s, give or take the frame the request is made in.
    EXPECT_GE(first, 29);
    EXPECT_LE(first, 32);
    for (int run = 0; run < 3; ++run) EXPECT_EQ(framesUntilTheBannerShows(), first) << "run " << run;
}

}  // namespace
