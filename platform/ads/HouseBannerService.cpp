/*
 * Makes banners and lists the visible ones, sharing one backend with them for the started flag and
 * the waiting fills. A banner can be created before initialize(), but a load() made that early
 * fails.
 */
#include "platform/ads/HouseBannerService.h"

namespace platform {

HouseBannerService::HouseBannerService(engine::MainThreadQueue& mainThread, const engine::Time& clock, engine::Log& log,
                                       double fillDelaySeconds)
    : backend_(std::make_shared<HouseBannerBackend>(mainThread, clock, log, fillDelaySeconds)) {}

void HouseBannerService::initialize(std::string_view appId) {
    if (appId.empty()) {
        backend_->log().warning("House banners: no application id; banners will not load");
        // Also stops a service started earlier: new loads then fail, while fills already waiting
        // still run.
        backend_->setStarted(false);
        return;
    }
    backend_->setStarted(true);
    backend_->log().info("House banners: started for {}", appId);
}

std::shared_ptr<BannerView> HouseBannerService::createBanner(std::string_view unitId, BannerSize size,
                                                             BannerPosition position) {
    // destroy() only sets flags in the view, so the list has to drop its own reference here.
    std::erase_if(banners_, [](const auto& banner) { return banner->isDestroyed(); });
    auto banner = std::make_shared<HouseBannerView>(backend_, std::string(unitId), size, position);
    banners_.push_back(banner);
    return banner;
}

std::vector<ShownBanner> HouseBannerService::shownBanners() const {
    std::vector<ShownBanner> shown;
    for (const auto& banner : banners_) {
        if (banner->isShown()) shown.push_back(banner->description());
    }
    return shown;
}

}  // namespace platform
