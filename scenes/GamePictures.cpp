/*
 * Paints the game scene's pictures in code. The backgrounds fill an RGBA byte buffer pixel by
 * pixel, blended in float and rounded to bytes, which make hands to a Picture. The tile back and
 * the burst are layered on a ShapeCanvas in fractions of the side, where later paints cover
 * earlier ones, so the order of calls matters.
 */
#include "scenes/GamePictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Picture.h"
#include "scenes/SceneKit.h"
#include "scenes/ShapeCanvas.h"

namespace scenes {

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// Clamped before the cast, so a value out of range cannot wrap; adding 0.5 rounds to the nearest,
// as 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

Rgba bytes(engine::Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Four bytes a pixel, row after row: with width 64, x 2 and y 1 start at byte (64 + 2) * 4 = 264.
// x and y must lie inside the picture.
void put(std::vector<std::uint8_t>& rgba, int width, int x, int y, Rgba c) {
    std::uint8_t* p =
        &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

std::shared_ptr<engine::Picture> make(int w, int h, std::vector<std::uint8_t> rgba, const char* name) {
    auto picture = engine::Picture::create(0, 0, name);
    picture->setPixels(w, h, std::move(rgba));
    return picture;
}

}  // namespace

std::shared_ptr<engine::Picture> dotPattern(engine::Color base, engine::Color dot) {
    constexpr int side = 64;
    std::vector<std::uint8_t> rgba(side * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Two dots per tile, offset by half a tile, with soft edges.
            const float d1 = lengthOf(static_cast<float>(x) - 16, static_cast<float>(y) - 16);
            const float d2 = lengthOf(static_cast<float>(x) - 48, static_cast<float>(y) - 48);
            // Full dot colour up to 6 pixels from the nearer centre, plain base from 7, half of
            // each at 6.5. Both dots end inside the square, so its repeats meet without a seam.
            const float edge = std::clamp(7.0f - std::min(d1, d2), 0.0f, 1.0f);
            put(rgba, side, x, y, bytes(mix(base, dot, edge)));
        }
    }
    return make(side, side, std::move(rgba), "dot pattern");
}

std::shared_ptr<engine::Picture> verticalGradient(engine::Color top, engine::Color bottom) {
    constexpr int w = 8, h = 256;
    std::vector<std::uint8_t> rgba(w * h * 4);
    for (int y = 0; y < h; ++y) {
        // Dividing by h - 1 makes the last row exactly the bottom colour.
        const Rgba c = bytes(mix(top, bottom, static_cast<float>(y) / (h - 1)));
        for (int x = 0; x < w; ++x) put(rgba, w, x, y, c);
    }
    return make(w, h, std::move(rgba), "gradient");
}

std::shared_ptr<engine::Picture> tileBack() {
    using namespace shape;
    constexpr engine::Color lattice = engine::Color::rgb(108, 100, 214);
    constexpr engine::Color frame = engine::Color::rgb(156, 148, 240);
    ShapeCanvas canvas(256);
    // The corners match the rounding of a plain tile: 0.14 of its side.
    const Shape body = box(0.5f, 0.5f, 0.5f, 0.5f, 0.14f);
    canvas.paint(body, [&](float x, float y) {
        // Thin diagonal lines a twelfth of the side apart make a diamond lattice.
        const float u = (x + y) * 12, v = (x - y) * 12 + 24;
        // The distance to the nearest whole number: a line runs wherever u or v is whole. At x
        // 0.5, y 0.25, u is 9 and v is 27, so two lines cross there.
        const float du = std::fabs(u - std::round(u)), dv = std::fabs(v - std::round(v));
        return std::min(du, dv) < 0.07f ? lattice : kit::kTileBack;
    });
    canvas.paint(outline(box(0.5f, 0.5f, 0.41f, 0.41f, 0.08f), 0.014f), frame);
    // The emblem: a gold ring with eight short rays on a plain disc, so the middle of every
    // face-down tile is the one colour kTileBack.
    canvas.paint(circle(0.5f, 0.5f, 0.3f), kit::kTileBack);
    canvas.paint(outline(circle(0.5f, 0.5f, 0.15f), 0.028f), kit::kGold);
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * 0.7853982f;
        const float c = std::cos(angle), s = std::sin(angle);
        // Even rays lie along the axes and are longer than the diagonal ones; all end inside the
        // 0.3 disc.
        const float inner = i % 2 == 0 ? 0.205f : 0.215f, outer = i % 2 == 0 ? 0.265f : 0.245f;
        canvas.paint(segment(0.5f + c * inner, 0.5f + s * inner, 0.5f + c * outer, 0.5f + s * outer, 0.016f),
                     kit::kGold);
    }
    return canvas.picture("tile back");
}

std::shared_ptr<engine::Picture> matchBurst() {
    using namespace shape;
    ShapeCanvas canvas(192);
    // The translucent glow goes first; laid over the star, it would tint the gold.
    canvas.paint(circle(0.5f, 0.5f, 0.46f), engine::Color::rgb(255, 236, 150, 0.35f));
    canvas.paint(star(0.5f, 0.5f, 0.48f, 0.22f, 8), kit::kGold);
    canvas.paint(star(0.5f, 0.5f, 0.32f, 0.08f, 4), engine::Color::rgb(255, 255, 255));
    for (const auto& [x, y, r] : {std::array<float, 3>{0.16f, 0.2f, 0.035f},
                                  {0.84f, 0.26f, 0.03f},
                                  {0.8f, 0.84f, 0.04f},
                                  {0.2f, 0.8f, 0.028f}}) {
        canvas.paint(circle(x, y, r), engine::Color::rgb(255, 255, 255));
    }
    return canvas.picture("match burst");
}

}  // namespace scenes
