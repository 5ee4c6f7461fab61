#include "scenes/GamePictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Picture.h"

namespace scenes {

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

Rgba bytes(engine::Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void put(std::vector<std::uint8_t>& rgba, int width, int x, int y, Rgba c) {
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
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
            const float d1 = std::hypot(static_cast<float>(x) - 16, static_cast<float>(y) - 16);
            const float d2 = std::hypot(static_cast<float>(x) - 48, static_cast<float>(y) - 48);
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
        const Rgba c = bytes(mix(top, bottom, static_cast<float>(y) / (h - 1)));
        for (int x = 0; x < w; ++x) put(rgba, w, x, y, c);
    }
    return make(w, h, std::move(rgba), "gradient");
}

std::shared_ptr<engine::Picture> badge(engine::Color fill, engine::Color ring) {
    constexpr int side = 128;
    constexpr float centre = (side - 1) / 2.0f;
    std::vector<std::uint8_t> rgba(side * side * 4);
    const Rgba inner = bytes(fill), outer = bytes(ring), clear = bytes({fill.r, fill.g, fill.b, 0});
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x) - centre, dy = static_cast<float>(y) - centre;
            const float d2 = dx * dx + dy * dy;
            put(rgba, side, x, y, d2 < 22 * 22 ? outer : d2 < 52 * 52 ? inner : d2 < 62 * 62 ? outer : clear);
        }
    }
    return make(side, side, std::move(rgba), "badge");
}

}  // namespace scenes
