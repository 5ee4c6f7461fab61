#pragma once
// A banner of the house service: a load fills after the service's delay and the banner is
// then on the screen, showing the game's own message instead of an ad.

#include <memory>
#include <string>

#include "platform/ads/BannerPosition.h"
#include "platform/ads/BannerSize.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/HouseBannerBackend.h"
#include "platform/ads/ShownBanner.h"

namespace platform {

class HouseBannerView : public BannerView, public std::enable_shared_from_this<HouseBannerView> {
public:
    /// Made by HouseBannerService only.
    HouseBannerView(std::shared_ptr<HouseBannerBackend> backend, std::string unitId, BannerSize size,
                    BannerPosition position);

    void load(const AdRequest& request) override;
    void destroy() override;
    bool isShown() const override { return shown_; }
    bool isDestroyed() const override { return destroyed_; }

    /// What the drawing shows for this banner. Main thread.
    ShownBanner description() const;

private:
    void fill();
    void failToLoad(const std::string& message);

    std::shared_ptr<HouseBannerBackend> backend_;
    std::string unitId_;
    BannerSize size_;
    BannerPosition position_;
    // Main-thread state: loads are filled on the main thread, where the game destroys banners.
    bool shown_ = false;
    bool destroyed_ = false;
};

}  // namespace platform
