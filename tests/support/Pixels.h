#pragma once
// Reading the colour of one pixel of a picture, a decoded PNG or a screenshot, and comparing
// colours with the small tolerance that drawing needs: blending and scaling round differently
// from one SDL build to the next, and a few steps of 255 are not a fault.

#include <cstdint>
#include <ostream>
#include <span>

namespace engine {
class Picture;
struct DecodedImage;
}  // namespace engine

namespace testsupport {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);

/// Every channel of `a` within `tolerance` steps of `b`'s.
bool near(const Rgb& a, const Rgb& b, int tolerance);

/// The colour at (x, y) of RGBA pixels `width` wide; the point must lie inside.
Rgb rgbAt(std::span<const std::uint8_t> rgba, int width, int x, int y);
Rgb rgbAt(const engine::Picture& picture, int x, int y);
Rgb rgbAt(const engine::DecodedImage& image, int x, int y);
/// The opacity (0-255) at (x, y) of a picture; the point must lie inside.
int alphaAt(const engine::Picture& picture, int x, int y);

}  // namespace testsupport
