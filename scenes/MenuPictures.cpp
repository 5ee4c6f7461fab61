/*
 * Draws the menu's star, padlock and check badge in code. The star is tested sample by sample
 * against two polygons and written as raw RGBA bytes, while the other two are painted in layers on
 * a ShapeCanvas, where later shapes cover earlier ones. Each call draws a new picture, so callers
 * that show one in many places should keep the result.
 */
#include "scenes/MenuPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Picture.h"
#include "scenes/ShapeCanvas.h"

namespace scenes {

namespace {

constexpr int kSide = 96;
using Polygon = std::array<std::array<float, 2>, 10>;

std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// Even-odd rule: a ray from the point flips the answer at each edge it crosses, so an odd number
// of crossings means inside. The first test skips horizontal edges, which also keeps the division
// from meeting zero.
bool inside(const Polygon& points, float x, float y) {
    bool in = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto& a = points[i];
        const auto& b = points[j];
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

// Ten corners, 36 degrees apart from the top, alternate between the two radii. The centre is 4
// pixels low because a star reaches further up than down: with radius 46 it spans about 6 to 89 of
// the 96 rows.
Polygon starPoints(float outer, float inner) {
    Polygon points{};
    const float centre = kSide / 2.0f;
    for (int i = 0; i < 10; ++i) {
        const float angle = -1.5707963f + static_cast<float>(i) * 3.14159265f / 5;
        const float r = i % 2 == 0 ? outer : inner;
        points[static_cast<std::size_t>(i)] = {centre + r * std::cos(angle), centre + 4 + r * std::sin(angle)};
    }
    return points;
}

}  // namespace

std::shared_ptr<engine::Picture> starPicture(engine::Color fill) {
    const Polygon outline = starPoints(46, 20);
    const Polygon body = starPoints(38, 16);
    const engine::Color ink = engine::Color::rgb(60, 44, 20);
    std::vector<std::uint8_t> rgba(kSide * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Four samples a pixel keep the edges soft.
            int inOutline = 0, inBody = 0;
            for (float dy : {0.25f, 0.75f}) {
                for (float dx : {0.25f, 0.75f}) {
                    const float px = static_cast<float>(x) + dx, py = static_cast<float>(y) + dy;
                    inOutline += inside(outline, px, py);
                    inBody += inside(body, px, py);
                }
            }
            // A pixel takes the fill colour if all four samples lie in the body; otherwise it is
            // ink, faded by its share of the outline. Two samples of four inside the outline give
            // half coverage.
            const engine::Color c = inBody == 4 ? fill : ink;
            const float coverage = inBody == 4 ? 1.0f : static_cast<float>(inOutline) / 4;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4];
            p[0] = channel(c.r), p[1] = channel(c.g), p[2] = channel(c.b), p[3] = channel(c.a * coverage);
        }
    }
    auto picture = engine::Picture::create(0, 0, "star");
    picture->setPixels(kSide, kSide, std::move(rgba));
    return picture;
}

std::shared_ptr<engine::Picture> padlockPicture() {
    using namespace shape;
    ShapeCanvas canvas(128);
    const engine::Color shackle = engine::Color::rgb(150, 150, 178);
    // The ring is cut to its upper part, and the two legs continue it downwards at 0.5 minus and
    // plus its radius of 0.17. The body is painted afterwards and covers their lower ends.
    canvas.paint(intersect(outline(circle(0.5f, 0.4f, 0.17f), 0.05f), above(0.42f)), shackle);
    for (float x : {0.33f, 0.67f}) canvas.paint(segment(x, 0.4f, x, 0.56f, 0.05f), shackle);
    canvas.paint(box(0.5f, 0.67f, 0.29f, 0.22f, 0.06f), engine::Color::rgb(70, 70, 100));
    canvas.paint(box(0.5f, 0.64f, 0.25f, 0.17f, 0.04f), engine::Color::rgb(88, 88, 122));
    canvas.paint(unite(circle(0.5f, 0.63f, 0.05f), box(0.5f, 0.71f, 0.02f, 0.06f)), engine::Color::rgb(220, 220, 236));
    return canvas.picture("padlock");
}

std::shared_ptr<engine::Picture> checkBadgePicture(engine::Color badge) {
    using namespace shape;
    ShapeCanvas canvas(96);
    // A dark rim keeps the badge apart from any picture or colour it sits on.
    canvas.paint(circle(0.5f, 0.5f, 0.47f), engine::Color::rgb(24, 24, 36));
    canvas.paint(circle(0.5f, 0.5f, 0.40f), badge);
    const engine::Color tick = engine::Color::rgb(255, 255, 255);
    // Both strokes share the point (0.44, 0.66), which closes the tick's corner.
    canvas.paint(segment(0.30f, 0.52f, 0.44f, 0.66f, 0.06f), tick);
    canvas.paint(segment(0.44f, 0.66f, 0.71f, 0.36f, 0.06f), tick);
    return canvas.picture("check");
}

}  // namespace scenes
