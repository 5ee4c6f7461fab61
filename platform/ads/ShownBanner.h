#pragma once
// A banner on the screen, as the drawing needs it.

#include <string>

#include "platform/ads/BannerPosition.h"
#include "platform/ads/BannerSize.h"

namespace platform {

struct ShownBanner {
    std::string unitId;
    std::string text;
    BannerSize size = BannerSize::AdaptiveFullWidth;
    BannerPosition position = BannerPosition::Bottom;

    bool operator==(const ShownBanner&) const = default;
};

}  // namespace platform
