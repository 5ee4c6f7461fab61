#pragma once
// What the house banner service shares with the banners it makes: whether the service
// has started, and the fills waiting for their time. A fill waits in game time (the
// engine's unscaled clock, advanced by the frames), so a headless run fills its banners
// in the same frame every run. Banners hold the backend, so a banner kept past its service
// still works. Fills run on the main thread at the start of a frame, where the game
// destroys banners and decides whether one is still wanted.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Time.h"

namespace platform {

class HouseBannerBackend : public std::enable_shared_from_this<HouseBannerBackend> {
public:
    /// The queue, the clock and the log must outlive the backend and every banner.
    HouseBannerBackend(engine::MainThreadQueue& mainThread, const engine::Time& clock, engine::Log& log,
                       double fillDelaySeconds);
    HouseBannerBackend(const HouseBannerBackend&) = delete;
    HouseBannerBackend& operator=(const HouseBannerBackend&) = delete;

    void setStarted(bool started) { started_ = started; }
    bool started() const { return started_; }

    /// Runs `fill` at the start of the first frame at least the fill delay of game time
    /// from now; fills due in the same frame run in the order they were asked for. Main thread.
    void fillLater(std::function<void()> fill);
    /// Runs `task` on the main thread at the start of the next frame. Main thread.
    void onMainThread(std::function<void()> task) { mainThread_.post(std::move(task)); }
    engine::Log& log() const { return log_; }

private:
    struct Due {
        double when;  // game seconds
        std::function<void()> fill;
    };
    void checkNextFrame();
    void runDue();

    engine::MainThreadQueue& mainThread_;
    const engine::Time& clock_;
    engine::Log& log_;
    double fillDelay_;
    bool started_ = false;
    std::vector<Due> due_;  // in the order asked for; the delay is the same for all
    bool checking_ = false;
};

}  // namespace platform
