#include "platform/ads/HouseBannerBackend.h"

#include <cmath>

namespace platform {

HouseBannerBackend::HouseBannerBackend(engine::MainThreadQueue& mainThread, const engine::Time& clock, engine::Log& log,
                                       double fillDelaySeconds)
    : mainThread_(mainThread),
      clock_(clock),
      log_(log),
      fillDelay_(std::isfinite(fillDelaySeconds) && fillDelaySeconds > 0 ? fillDelaySeconds : 0) {}

void HouseBannerBackend::fillLater(std::function<void()> fill) {
    due_.push_back({clock_.unscaledTime + fillDelay_, std::move(fill)});
    checkNextFrame();
}

// One look per frame while fills wait; none once they are done. A backend gone meanwhile
// (its service and banners released) takes its fills with it.
void HouseBannerBackend::checkNextFrame() {
    if (checking_) return;
    checking_ = true;
    std::weak_ptr<HouseBannerBackend> self = weak_from_this();
    mainThread_.post([self] {
        if (auto backend = self.lock()) backend->runDue();
    });
}

void HouseBannerBackend::runDue() {
    checking_ = false;
    std::vector<std::function<void()>> fills;
    // The clock is a sum of frame durations: 30 frames of 1/60 s must make half a second.
    const double now = clock_.unscaledTime + 1e-9;
    while (!due_.empty() && due_.front().when <= now) {
        fills.push_back(std::move(due_.front().fill));
        due_.erase(due_.begin());
    }
    if (!due_.empty()) checkNextFrame();
    // A fill may ask for another load; it waits its own delay.
    for (auto& fill : fills) fill();
}

}  // namespace platform
