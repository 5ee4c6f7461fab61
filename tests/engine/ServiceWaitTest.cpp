// What a headless frame waits for before it starts: work on this machine until it is done,
// a network answer only briefly, and after one came late, for a while no network answer at
// all, so that requests started one after another on a slow link do not each hold a frame.

#include <memory>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/headless/HeadlessBackend.h"
#include "support/TempFolder.h"

namespace {

// A service whose work ends after it was asked a number of times; asked by the frames' wait.
struct Service {
    int asked = 0;
    int busyFor = 0;
    bool idle() {
        ++asked;
        if (busyFor > 0) --busyFor;
        return busyFor == 0;
    }
    // New work that ends on the `polls`-th question; how often the next frame asked.
    int frameAsking(engine::Engine& engine, int polls, bool endless = false) {
        busyFor = endless ? 1 << 30 : polls;
        asked = 0;
        engine.runFrame();
        return asked;
    }
};

class ServiceWaitTest : public ::testing::Test {
protected:
    engine::Engine& engineWith(double restSeconds) {
        engine::EngineOptions options{folder.enginePaths(), 7};
        options.waitForServices = true;
        options.networkWaitSeconds = 0.05;
        options.networkRestSeconds = restSeconds;
        engine_ = std::make_unique<engine::Engine>(backend, log, options);
        engine_->addIdleProbe([this] { return disk.idle(); }, engine::IdleWait::Local);
        engine_->addIdleProbe([this] { return network.idle(); }, engine::IdleWait::Network);
        return *engine_;
    }

    testsupport::TempFolder folder{"service-wait"};
    engine::Log log;
    engine::HeadlessBackend backend;
    Service disk, network;
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(ServiceWaitTest, AFrameWaitsForTheDiskAndForAPromptAnswerButNotForALateOne) {
    engine::Engine& engine = engineWith(/*restSeconds=*/0);
    // Work that ends within the wait is waited for, wherever it runs.
    disk.busyFor = 5;
    EXPECT_GE(network.frameAsking(engine, 5), 5);
    EXPECT_EQ(disk.busyFor, 0);
    // An answer that does not come: the frame goes on without it, and so do the next ones.
    network.frameAsking(engine, 0, /*endless=*/true);
    network.asked = 0;
    engine.runFrame();
    EXPECT_LE(network.asked, 3);
    // Once the service was idle, its next request is waited for again.
    network.busyFor = 0;
    engine.runFrame();
    EXPECT_GE(network.frameAsking(engine, 5), 5);
    EXPECT_EQ(network.busyFor, 0);
}

TEST_F(ServiceWaitTest, AfterALateAnswerTheNextRequestsAreNotWaitedForUntilTheRestEnds) {
    engine::Engine& engine = engineWith(/*restSeconds=*/600);
    network.frameAsking(engine, 0, /*endless=*/true);
    network.busyFor = 0;
    engine.runFrame();
    // Within the rest a new request is looked at, and the frame goes on at once.
    EXPECT_LE(network.frameAsking(engine, 1000), 3);
    EXPECT_GT(network.busyFor, 0);
}

}  // namespace
