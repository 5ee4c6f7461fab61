#include "platform/ads/HouseBannerBackend.h"

#include <cmath>

namespace platform {

namespace {
std::chrono::steady_clock::duration delayOf(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

HouseBannerBackend::HouseBannerBackend(engine::MainThreadQueue& mainThread, engine::Log& log, double fillDelaySeconds)
    : mainThread_(mainThread), log_(log), fillDelay_(delayOf(fillDelaySeconds)), thread_([this] { run(); }) {}

HouseBannerBackend::~HouseBannerBackend() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HouseBannerBackend::fillLater(std::function<void()> fill) {
    {
        std::lock_guard lock(mutex_);
        due_.push({std::chrono::steady_clock::now() + fillDelay_, nextOrder_++, std::move(fill)});
    }
    wake_.notify_one();
}

void HouseBannerBackend::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        // A copy: waiting releases the lock, and a push meanwhile may move the queue's storage.
        const auto when = due_.top().when;
        if (std::chrono::steady_clock::now() < when) {
            wake_.wait_until(lock, when);
            continue;
        }
        auto fill = due_.top().fill;
        due_.pop();
        mainThread_.post(std::move(fill));
    }
}

}  // namespace platform
