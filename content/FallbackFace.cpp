#include "content/FallbackFace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Picture.h"

namespace {

constexpr int kSide = 290;  // the size of a cached tile picture

// Digits of three by five cells, rows top to bottom, bit 2 the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb fromHue(double hue, double saturation, double value) {
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    const double m = value - c;
    auto byte = [m](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

void fill(std::vector<std::uint8_t>& rgba, int x0, int y0, int w, int h, Rgb colour) {
    for (int y = std::max(0, y0); y < std::min(kSide, y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(kSide, x0 + w); ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4];
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = 255;
        }
    }
}

}  // namespace

std::shared_ptr<engine::Picture> makeFallbackFace(int number) {
    const int n = number < 0 ? -number : number;
    const std::string digits = std::to_string(n);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);

    // Three cues, so that no two of the 32 faces are alike even at a glance: one of eight
    // well-separated colours, one of four patterns for each eighth of the numbers, and the
    // number itself.
    const int index = n > 0 ? n - 1 : 0;
    const double hue = (index % 8) * 45.0;
    const Rgb light = fromHue(hue, 0.55, 0.85);
    const Rgb dark = fromHue(hue, 0.70, 0.50);
    const int pattern = (index / 8) % 4;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            bool stripe = false;
            switch (pattern) {
                case 1:
                    stripe = (y / 24) % 2 == 1;
                    break;  // bands across
                case 2:
                    stripe = ((x + y) / 34) % 2 == 1;
                    break;  // diagonal stripes
                case 3:
                    stripe = ((x / 48) + (y / 48)) % 2 == 1;
                    break;  // a checkerboard
                default:
                    break;  // plain
            }
            fill(rgba, x, y, 1, 1, stripe ? dark : light);
        }
    }

    // The number, as large as fits, in white on a dark plate so that it reads on any pattern.
    const int columns = static_cast<int>(digits.size()) * 4 - 1;
    const int cell = std::max(1, std::min(kSide * 7 / 10 / columns, kSide * 5 / 10 / 5));
    const int left = (kSide - columns * cell) / 2;
    const int top = (kSide - 5 * cell) / 2;
    fill(rgba, left - cell, top - cell, (columns + 2) * cell, 7 * cell, Rgb{40, 40, 60});
    for (std::size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = kDigits[static_cast<std::size_t>(digits[d] - '0')];
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (!(glyph[static_cast<std::size_t>(row)] & (4 >> col))) continue;
                fill(rgba, left + (static_cast<int>(d) * 4 + col) * cell, top + row * cell, cell, cell,
                     Rgb{255, 255, 255});
            }
        }
    }
    auto face = engine::Picture::create(0, 0, "fallback " + digits);
    face->setPixels(kSide, kSide, std::move(rgba));
    return face;
}
