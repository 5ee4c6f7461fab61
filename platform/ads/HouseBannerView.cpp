/*
 * Turns each load of a live banner into a fill or a failure, delivered later through the backend.
 * The waiting tasks hold weak pointers, so a released view gets no callback. destroy() leaves
 * those tasks queued, so both paths test destroyed_ again on delivery.
 */
#include "platform/ads/HouseBannerView.h"

namespace platform {

namespace {
constexpr const char* kHouseText = "Lumapip — play every day";

// A hook may replace itself or destroy the banner; it runs from a copy.
template <class Hook, class... Args>
void raise(const Hook& hook, const Args&... args) {
    if (Hook copy = hook) copy(args...);
}
}  // namespace

HouseBannerView::HouseBannerView(std::shared_ptr<HouseBannerBackend> backend, std::string unitId, BannerSize size,
                                 BannerPosition position)
    : backend_(std::move(backend)), unitId_(std::move(unitId)), size_(size), position_(position) {}

void HouseBannerView::load(const AdRequest&) {
    if (destroyed_) {
        backend_->log().warning("House banner {}: load of a destroyed banner ignored", unitId_);
        return;
    }
    if (!backend_->started()) return failToLoad("the banner service has not been started with an application id");
    if (unitId_.empty()) return failToLoad("the banner has no ad-unit id");
    std::weak_ptr<HouseBannerView> self = weak_from_this();
    backend_->fillLater([self] {
        // The locked pointer keeps the view alive while its hook runs, even if the hook drops the
        // last other reference.
        if (auto banner = self.lock()) banner->fill();
    });
}

void HouseBannerView::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    shown_ = false;
}

ShownBanner HouseBannerView::description() const { return {unitId_, kHouseText, size_, position_}; }

void HouseBannerView::fill() {
    if (destroyed_) return;
    // Set before the hook, so onLoaded sees the banner as shown and a destroy() inside it is not
    // undone.
    shown_ = true;
    raise(onLoaded);
}

// Delivered on a later frame like a fill, so the caller sees the same order either way.
void HouseBannerView::failToLoad(const std::string& message) {
    backend_->log().warning("House banner {}: {}", unitId_, message);
    std::weak_ptr<HouseBannerView> self = weak_from_this();
    // The message is captured by value because the caller's temporary string is gone when the task
    // runs.
    backend_->onMainThread([self, message] {
        auto banner = self.lock();
        if (banner && !banner->destroyed_) raise(banner->onFailedToLoad, message);
    });
}

}  // namespace platform
