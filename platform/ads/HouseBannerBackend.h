#pragma once
// What the house banner service shares with the banners it makes: whether the service
// has started, and the timer thread that fills loads after the delay. Banners hold it, so
// a banner kept past its service still works. Fills are handed to the main-thread queue;
// whether a banner is still wanted is decided there, where the game destroys banners.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"

namespace platform {

class HouseBannerBackend {
public:
    /// The queue and the log must outlive the backend and every banner.
    HouseBannerBackend(engine::MainThreadQueue& mainThread, engine::Log& log, double fillDelaySeconds);
    /// Stops the timer at once; fills not due yet never happen.
    ~HouseBannerBackend();
    HouseBannerBackend(const HouseBannerBackend&) = delete;
    HouseBannerBackend& operator=(const HouseBannerBackend&) = delete;

    void setStarted(bool started) { started_.store(started); }
    bool started() const { return started_.load(); }

    /// Runs `fill` on the main thread, at the start of a frame after the fill delay. Any thread.
    void fillLater(std::function<void()> fill);
    /// Runs `task` on the main thread at the start of the next frame. Any thread.
    void onMainThread(std::function<void()> task) { mainThread_.post(std::move(task)); }
    engine::Log& log() const { return log_; }

private:
    struct Due {
        std::chrono::steady_clock::time_point when;
        std::uint64_t order;  // keeps loads made at the same instant in the order they were made
        std::function<void()> fill;
        bool operator>(const Due& other) const { return when != other.when ? when > other.when : order > other.order; }
    };
    void run();

    engine::MainThreadQueue& mainThread_;
    engine::Log& log_;
    std::chrono::steady_clock::duration fillDelay_;
    std::atomic<bool> started_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
    std::uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // last: starts after everything it uses
};

}  // namespace platform
