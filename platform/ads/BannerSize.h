#pragma once

namespace platform {

/// As wide as the screen, with the height the banner service chooses.
enum class BannerSize { AdaptiveFullWidth };

}  // namespace platform
