/*
 * Drives the house banner service with a hand-moved clock and a main-thread queue, and checks when
 * banners fill, fail, show and disappear. A load only schedules its outcome; the events arrive
 * when a later frame runs the queue. Each test therefore attaches its recorder, loads, steps
 * frames and then compares the recorded events with what the service reports as shown. Destroying
 * a banner takes effect at once, without a frame.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Time.h"
#include "platform/ads/HouseBannerService.h"
#include "support/FrameUntil.h"

namespace platform {
namespace {

// In seconds, and longer than one frame of 1/60 s (about 0.0167), so a fill needs a second frame
// (about 0.0333) to fall due.
constexpr double kFillDelay = 0.02;

// The five events of one banner, in the order they arrived.
struct Events {
    std::vector<std::string> seen;
    // The callbacks capture this object, so it must stay alive and in place for as long as the
    // banner can raise events.
    void watch(BannerView& banner) {
        banner.onLoaded = [this] { seen.push_back("loaded"); };
        banner.onFailedToLoad = [this](const std::string& message) { seen.push_back("failed: " + message); };
        banner.onOpening = [this] { seen.push_back("opening"); };
        banner.onClosed = [this] { seen.push_back("closed"); };
        banner.onLeavingApplication = [this] { seen.push_back("leaving"); };
    }
};

// The start of a frame of 1/60 s: the clock moves on, then the main-thread queue runs.
void frame(engine::Time& clock, engine::MainThreadQueue& queue) {
    // The clock has to move first: otherwise the queue would compare against the previous frame's
    // time and a due fill would land one frame late.
    clock.unscaledTime += 1.0 / 60;
    queue.runPending();
}

class HouseBannerServiceTest : public ::testing::Test {
protected:
    bool frameUntil(const std::function<bool()>& done) {
        // The qualified name is needed, because a plain frameUntil would find this member instead
        // of the helper.
        return testsupport::frameUntil(done, [&] { frame(clock, queue); });
    }

    // What the game does when a board is set up or the game resumes.
    std::shared_ptr<BannerView> requestBanner(Events& events) {
        auto banner = service.createBanner("house-unit", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom);
        // The recorder is attached before the load, so no event can slip by unrecorded.
        events.watch(*banner);
        banner->load(AdRequest{});
        return banner;
    }

    engine::MainThreadQueue queue;
    engine::Time clock;
    engine::Log log;
    // Declared last because it is built on the queue, the clock and the log, and so is destroyed
    // before them.
    HouseBannerService service{queue, clock, log, kFillDelay};
};

TEST_F(HouseBannerServiceTest, ALoadFillsAfterTheDelayOnTheMainThreadAndTheBannerIsShown) {
    service.initialize("house-app");
    Events events;
    auto banner = requestBanner(events);
    EXPECT_FALSE(banner->isShown());  // events only arrive with a frame
    EXPECT_TRUE(events.seen.empty());

    ASSERT_TRUE(frameUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(banner->isShown());
    EXPECT_EQ(service.shownBanners(),
              (std::vector<ShownBanner>{
                  {"house-unit", "Lumapip — play every day", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom}}));
}

TEST_F(HouseBannerServiceTest, ABannerDestroyedBeforeItsFillIsNeverShownAndStaysQuiet) {
    service.initialize("house-app");
    Events earlyEvents, laterEvents;
    auto early = requestBanner(earlyEvents);
    early->destroy();
    early->destroy();  // harmless
    // Loading a destroyed banner must not revive it; its recorder stays empty to the end of the
    // test.
    early->load(AdRequest{});
    auto later = requestBanner(laterEvents);

    // Fills come in the order of the loads, so by the later banner's the early one's has passed.
    ASSERT_TRUE(frameUntil([&] { return !laterEvents.seen.empty(); }));
    EXPECT_TRUE(early->isDestroyed());
    EXPECT_FALSE(early->isShown());
    EXPECT_TRUE(earlyEvents.seen.empty());
    EXPECT_EQ(service.shownBanners().size(), 1u);
}

TEST_F(HouseBannerServiceTest, PauseResumePauseRequestsTwoBannersAndLeavesNoneOnScreen) {
    service.initialize("house-app");
    Events setUp, resumed;
    auto first = requestBanner(setUp);  // the board is set up
    ASSERT_TRUE(frameUntil([&] { return first->isShown(); }));
    first->destroy();  // pause
    // No frame has run since destroy(), so the banner must leave the screen immediately rather
    // than through the queue.
    EXPECT_TRUE(service.shownBanners().empty());

    auto second = requestBanner(resumed);  // resume
    ASSERT_TRUE(frameUntil([&] { return second->isShown(); }));
    EXPECT_EQ(service.shownBanners().size(), 1u);
    second->destroy();  // pause again
    EXPECT_TRUE(service.shownBanners().empty());
    // Just "loaded" is recorded: removing a banner from code does not raise the closed event.
    EXPECT_EQ(setUp.seen, std::vector<std::string>{"loaded"});
    EXPECT_EQ(resumed.seen, std::vector<std::string>{"loaded"});
}

// A game that requests again without removing the old banner leaves it on the screen,
// as a real service would; the stand-in must not hide that mistake.
TEST_F(HouseBannerServiceTest, ABannerTheGameForgetsStaysOnTheScreenUntilDestroyed) {
    service.initialize("house-app");
    Events events;
    // The returned pointer is dropped at the end of this statement and only a weak one is kept, so
    // lock() below succeeds only if the service itself keeps the banner alive.
    std::weak_ptr<BannerView> forgotten = requestBanner(events);
    ASSERT_TRUE(frameUntil([&] { return !events.seen.empty(); }));
    EXPECT_EQ(service.shownBanners().size(), 1u);
    forgotten.lock()->destroy();
    EXPECT_TRUE(service.shownBanners().empty());
}

TEST_F(HouseBannerServiceTest, LoadsThatCannotFillFailOnALaterFrameWithAMessage) {
    // A null appId means initialize is never called, while "" means it is called with an empty id.
    // Both end in the same message.
    const struct {
        const char* appId;
        const char* unitId;
        const char* message;
    } cases[] = {
        {"house-app", "", "failed: the banner has no ad-unit id"},
        {"", "house-unit", "failed: the banner service has not been started with an application id"},
        {nullptr, "house-unit", "failed: the banner service has not been started with an application id"},
    };
    for (const auto& c : cases) {
        // Each row gets its own queue and service, so an application id given in one row cannot
        // carry over to the next.
        engine::MainThreadQueue caseQueue;
        HouseBannerService caseService(caseQueue, clock, log, kFillDelay);
        if (c.appId) caseService.initialize(c.appId);
        Events events;
        auto banner = caseService.createBanner(c.unitId, BannerSize::AdaptiveFullWidth, BannerPosition::Bottom);
        events.watch(*banner);
        banner->load(AdRequest{});
        EXPECT_TRUE(events.seen.empty()) << c.message;
        // The clock is not moved, so a failure does not wait for the fill delay; one run of the
        // queue delivers it.
        caseQueue.runPending();
        EXPECT_EQ(events.seen, std::vector<std::string>{c.message});
        EXPECT_FALSE(banner->isShown());
        EXPECT_TRUE(caseService.shownBanners().empty());
    }
}

TEST_F(HouseBannerServiceTest, AFillWaitsInGameTimeAndLandsInTheSameFrameEveryRun) {
    // 0.5 s of game time is 30 frames of 1/60 s, however long the frames take to run.
    for (int run = 0; run < 3; ++run) {
        engine::MainThreadQueue runQueue;
        engine::Time runClock;
        HouseBannerService runService(runQueue, runClock, log, 0.5);
        runService.initialize("house-app");
        auto banner = runService.createBanner("house-unit", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom);
        banner->load(AdRequest{});
        int frames = 0;
        // The limit of 100 turns a fill that never comes into a failed comparison instead of an
        // endless loop.
        while (!banner->isShown() && frames < 100) {
            // The pause of 0.6 s exceeds the whole 0.5 s delay, so a wait on real time would end
            // well before frame 30.
            if (frames == 5) std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a slow frame
            frame(runClock, runQueue);
            ++frames;
        }
        EXPECT_EQ(frames, 30) << "run " << run;
    }
}

TEST_F(HouseBannerServiceTest, AFillStillAnHourAwayNeverComesOnceItsServiceIsGone) {
    engine::MainThreadQueue slowQueue;
    engine::Time slowClock;
    Events events;
    std::shared_ptr<BannerView> kept;
    {
        HouseBannerService slow(slowQueue, slowClock, log, 3600);
        slow.initialize("house-app");
        kept = slow.createBanner("house-unit", BannerSize::AdaptiveFullWidth, BannerPosition::Bottom);
        events.watch(*kept);
        kept->load(AdRequest{});
    }
    // The view outlives its service here, so releasing it must not depend on the service still
    // existing.
    kept.reset();
    // Two hours pass the one-hour delay, so a fill left behind would now be due. Running the queue
    // several times also exposes a task that keeps putting itself back.
    slowClock.unscaledTime += 7200;
    for (int i = 0; i < 3; ++i) slowQueue.runPending();
    EXPECT_TRUE(slowQueue.empty());
    EXPECT_TRUE(events.seen.empty());
}

}  // namespace
}  // namespace platform
