#pragma once
// A helper shared by the tree tests: a probe that proves a continuation runs only inside
// MainThreadQueue::runPending() on the test's own thread.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/tree/EmbeddedTreeDatabase.h"
#include "platform/tree/EmbeddedTreeStore.h"
#include "support/TempFolder.h"

namespace treetest {

class MainThreadProbe {
public:
    explicit MainThreadProbe(engine::MainThreadQueue& queue) : queue_(queue) {}

    /// Runs what is queued, as the main loop's frame start does.
    std::size_t runPending() {
        running_ = true;
        std::size_t ran = queue_.runPending();
        running_ = false;
        return ran;
    }
    /// Lets the store save everything and delivers until nothing more arrives.
    void settle(platform::EmbeddedTreeStore& store) {
        for (int round = 0; round < 50; ++round) {
            store.flush();
            if (runPending() == 0 && queue_.empty()) return;
        }
        ADD_FAILURE() << "deliveries did not settle";
    }
    /// Called from every continuation under test.
    void expectDelivered() const {
        EXPECT_TRUE(running_) << "a continuation ran outside runPending()";
        EXPECT_EQ(std::this_thread::get_id(), mainThread_) << "a continuation ran on another thread";
    }

private:
    engine::MainThreadQueue& queue_;
    std::atomic<bool> running_{false};
    std::thread::id mainThread_ = std::this_thread::get_id();
};

/// Reads `ref` once, checking that the answer comes only once `settle` lets the main thread
/// run its queue, and on it.
template <class Settle>
platform::ReadResult readOnce(const platform::TreeRef& ref, MainThreadProbe& probe, Settle settle) {
    platform::ReadResult result;
    bool called = false;
    ref.getValueOnce([&](const platform::ReadResult& r) {
        probe.expectDelivered();
        result = r;
        called = true;
    });
    EXPECT_FALSE(called) << "a read answered before the main thread ran its queue";
    settle();
    EXPECT_TRUE(called);
    return result;
}

/// The game's client over an embedded store in a folder of the test's own.
class EmbeddedTreeTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder{"tree"};
    engine::Log log;
    engine::MainThreadQueue queue;
    MainThreadProbe probe{queue};
    platform::EmbeddedTreeStore store{folder.path() / "tree.dat", log};
    platform::EmbeddedTreeDatabase database{store, queue, log};
};

}  // namespace treetest
