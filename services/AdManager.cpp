/*
 * Requests a banner from the platform's ad service and, once it reports a fill, draws the game's
 * own prefab on the canvas. The service is set up on awake, before a request is made. `bannerView`
 * decides which banner counts, and `bannerObject` follows it.
 */
#include "services/AdManager.h"

#include <string>

#include "engine/Engine.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/ads/BannerAdService.h"

bool AdManager::haveService() {
    const platform::Services& services = platform::services();
    if (services.ads && services.settings) return true;
    // The flag keeps the warning to one per component, though every entry point that needs the
    // service asks here.
    if (!reportedNoService_) {
        reportedNoService_ = true;
        engine().log().warning("AdManager: no banner service, the game runs without banners");
    }
    return false;
}

void AdManager::awake() {
    if (!haveService()) return;
    platform::services().ads->initialize(platform::services().settings->adAppId);
}

void AdManager::RequestBanner() {
    if (!haveService()) return;
    const platform::Services& services = platform::services();
    bannerView = services.ads->createBanner(services.settings->adBannerId, platform::BannerSize::AdaptiveFullWidth,
                                            platform::BannerPosition::Bottom);
    if (!bannerView) return;
    // The banner may answer after this scene has gone; the handle then reads as none and
    // the line is dropped.
    engine::Handle<AdManager> self(this);
    auto say = [self](std::string line) {
        if (self) self->engine().log().info(line);
    };
    // The callback is stored inside the view, so a shared pointer here would make the view keep
    // itself alive.
    std::weak_ptr<platform::BannerView> view = bannerView;
    bannerView->onLoaded = [say, self, view] {
        say("HandleAdLoaded event received");
        if (auto filled = view.lock(); self && filled) self->showFilled(*filled);
    };
    bannerView->onFailedToLoad = [say](const std::string& message) {
        say("HandleFailedToReceiveAd event received with message: " + message);
    };
    bannerView->onOpening = [say] { say("HandleAdOpened event received"); };
    bannerView->onClosed = [say] { say("HandleAdClosed event received"); };
    bannerView->onLeavingApplication = [say] { say("HandleAdLeavingApplication event received"); };
    // Loading comes last, so that no answer can arrive before its callback is set.
    bannerView->load(platform::AdRequest{});
}

void AdManager::HideAd() {
    // The pointer stays set, and the destroyed mark makes showFilled ignore a fill that arrives
    // late.
    if (bannerView) bannerView->destroy();
    removeDrawnBanner();
}

void AdManager::showFilled(const platform::BannerView& filled) {
    // A banner that a newer request replaced, or one removed meanwhile, is not drawn.
    if (bannerView.get() != &filled || filled.isDestroyed()) return;
    // A banner that fills again replaces its drawing instead of stacking a second one.
    removeDrawnBanner();
    engine::GameObject* canvas = engine().find("Canvas");
    if (!canvas) {
        engine().log().warning("AdManager: no \"Canvas\" to draw the banner on");
        return;
    }
    bannerObject = engine().instantiate("Prefabs/HouseBanner", canvas);
}

void AdManager::removeDrawnBanner() {
    if (bannerObject) bannerObject->destroy();
    bannerObject = {};
}
