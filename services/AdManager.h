#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace platform {
class BannerView;
}

/// The banner along the bottom of the screen during play, on the object named
/// "ADManager". A board's set-up requests it; the end of the level, a pause and the way
/// home remove it. Without a banner service every call does nothing (logged once).
///
/// When the banner fills, the game's own banner "Prefabs/HouseBanner" is drawn under
/// "Canvas" in its place; one at a time, the newest banner's.
class AdManager : public engine::Component {
public:
    /// The banner of the last request; kept, destroyed, until the next request replaces it.
    std::shared_ptr<platform::BannerView> bannerView;
    /// What is drawn for the filled banner; none while no banner is on the screen.
    engine::Handle<engine::GameObject> bannerObject;

    /// A new bottom banner, as wide as the screen, loaded with a default request. A banner
    /// made earlier is left as it is.
    void RequestBanner();
    /// Take the banner off the screen and release it.
    void HideAd();

protected:
    void awake() override;

private:
    bool haveService();
    void showFilled(const platform::BannerView& filled);
    void removeDrawnBanner();
    bool reportedNoService_ = false;
};
