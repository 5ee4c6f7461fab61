/*
 * Reads single pixels from packed four-byte RGBA rows, and compares or prints their colours. The
 * picture and decoded-image overloads of rgbAt pass their buffer and width to the span overload,
 * which does the index arithmetic.
 */
#include "support/Pixels.h"

#include <cassert>
#include <cstdlib>

#include "engine/Picture.h"
#include "engine/Png.h"

namespace testsupport {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << "(" << colour.r << "," << colour.g << "," << colour.b << ")";
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Rgb rgbAt(std::span<const std::uint8_t> rgba, int width, int x, int y) {
    // At width 10 the point (3, 2) gives (2 * 10 + 3) * 4 = 92: red, green and blue are bytes 92
    // to 94.
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    // No height is passed in, so the buffer's size is what bounds y.
    assert(x >= 0 && x < width && i + 3 < rgba.size() && "rgbAt: the point lies outside the pixels");
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

Rgb rgbAt(const engine::Picture& picture, int x, int y) { return rgbAt(picture.rgba(), picture.width(), x, y); }

Rgb rgbAt(const engine::DecodedImage& image, int x, int y) { return rgbAt(image.rgba, image.width, x, y); }

int alphaAt(const engine::Picture& picture, int x, int y) {
    assert(x >= 0 && x < picture.width() && y >= 0 && y < picture.height() && "alphaAt: the point lies outside");
    return picture.rgba()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width()) +
                           static_cast<std::size_t>(x)) *
                              4 +
                          3];
}

}  // namespace testsupport
