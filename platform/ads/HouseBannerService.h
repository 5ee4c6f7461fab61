#pragma once
// The banner service of this machine: instead of ads it shows the game's own house
// banner. A load fills after a fixed delay of game time, at the start of a frame, like the
// answers of the other services. The drawing reads shownBanners() to draw what is on the
// screen.

#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "platform/ads/BannerAdService.h"
#include "platform/ads/HouseBannerBackend.h"
#include "platform/ads/HouseBannerView.h"
#include "platform/ads/ShownBanner.h"

namespace platform {

class HouseBannerService : public BannerAdService {
public:
    /// The queue, the clock (the engine's time) and the log must outlive the service and
    /// its banners. Main thread.
    HouseBannerService(engine::MainThreadQueue& mainThread, const engine::Time& clock, engine::Log& log,
                       double fillDelaySeconds);

    /// An empty id is logged and leaves the service not started. Main thread.
    void initialize(std::string_view appId) override;
    std::shared_ptr<BannerView> createBanner(std::string_view unitId, BannerSize size,
                                             BannerPosition position) override;

    /// The banners on the screen now: filled and not destroyed, oldest first. Main thread.
    std::vector<ShownBanner> shownBanners() const;

private:
    std::shared_ptr<HouseBannerBackend> backend_;
    // Banners stay here until destroyed, as a real banner stays on the screen when the
    // game forgets it; destroyed ones are dropped at the next creation.
    std::vector<std::shared_ptr<HouseBannerView>> banners_;
};

}  // namespace platform
