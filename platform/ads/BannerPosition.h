#pragma once

namespace platform {

/// Which edge of the screen a banner runs along.
enum class BannerPosition { Top, Bottom };

}  // namespace platform
