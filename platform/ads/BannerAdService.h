#pragma once
// The banner-advertising service: started once with the application's id, it makes
// banner views from an ad-unit id, a size and a position.

#include <memory>
#include <string_view>

#include "platform/ads/BannerPosition.h"
#include "platform/ads/BannerSize.h"
#include "platform/ads/BannerView.h"

namespace platform {

class BannerAdService {
public:
    virtual ~BannerAdService() = default;
    /// Starts the service; banners loaded before it has started fail to load. Main thread.
    virtual void initialize(std::string_view appId) = 0;
    /// A new banner, not loaded yet. The service keeps it on the screen once filled until
    /// destroy() is called, whether or not the caller still holds it. Main thread.
    virtual std::shared_ptr<BannerView> createBanner(std::string_view unitId, BannerSize size,
                                                     BannerPosition position) = 0;
};

}  // namespace platform
