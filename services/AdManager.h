#pragma once
#include <memory>

#include "engine/Component.h"

namespace platform {
class BannerView;
}

/// The banner along the bottom of the screen during play, on the object named
/// "ADManager". A board's set-up requests it; the end of the level, a pause and the way
/// home remove it. Without a banner service every call does nothing (logged once).
class AdManager : public engine::Component {
public:
    /// The banner of the last request; kept, destroyed, until the next request replaces it.
    std::shared_ptr<platform::BannerView> bannerView;

    /// A new bottom banner, as wide as the screen, loaded with a default request. A banner
    /// made earlier is left as it is.
    void RequestBanner();
    /// Take the banner off the screen and release it.
    void HideAd();

protected:
    void awake() override;

private:
    bool haveService();
    bool reportedNoService_ = false;
};
