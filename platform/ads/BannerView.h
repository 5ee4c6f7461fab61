#pragma once
// One banner on the screen. The service shows it as soon as a load has filled it; the
// game never asks for it to be shown, only removes it with destroy().

#include <functional>
#include <string>

#include "platform/ads/AdRequest.h"

namespace platform {

class BannerView {
public:
    virtual ~BannerView() = default;

    // Set before load(); called on the main thread, never after destroy().
    std::function<void()> onLoaded;
    std::function<void(const std::string& message)> onFailedToLoad;
    std::function<void()> onOpening;
    std::function<void()> onClosed;
    std::function<void()> onLeavingApplication;

    /// Asks for an ad; onLoaded or onFailedToLoad follows on a later frame. Main thread.
    virtual void load(const AdRequest& request) = 0;
    /// Takes the banner off the screen and releases it; later calls do nothing. Main thread.
    virtual void destroy() = 0;
    /// Whether the banner is on the screen. Main thread.
    virtual bool isShown() const = 0;
    /// Whether destroy() has been called. Main thread.
    virtual bool isDestroyed() const = 0;
};

}  // namespace platform
