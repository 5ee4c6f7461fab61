#include "scenes/GamePictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Picture.h"

namespace scenes {

namespace {

std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

void put(std::vector<std::uint8_t>& rgba, int width, int x, int y, engine::Color c) {
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    p[0] = channel(c.r), p[1] = channel(c.g), p[2] = channel(c.b), p[3] = channel(c.a);
}

engine::Color mix(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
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
            put(rgba, side, x, y, mix(base, dot, edge));
        }
    }
    return make(side, side, std::move(rgba), "dot pattern");
}

std::shared_ptr<engine::Picture> verticalGradient(engine::Color top, engine::Color bottom) {
    constexpr int w = 8, h = 256;
    std::vector<std::uint8_t> rgba(w * h * 4);
    for (int y = 0; y < h; ++y) {
        const engine::Color c = mix(top, bottom, static_cast<float>(y) / (h - 1));
        for (int x = 0; x < w; ++x) put(rgba, w, x, y, c);
    }
    return make(w, h, std::move(rgba), "gradient");
}

std::shared_ptr<engine::Picture> badge(engine::Color fill, engine::Color ring) {
    constexpr int side = 128;
    constexpr float centre = (side - 1) / 2.0f;
    std::vector<std::uint8_t> rgba(side * side * 4);
    const engine::Color clear{fill.r, fill.g, fill.b, 0};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            engine::Color c = d < 22 ? ring : d < 52 ? fill : d < 62 ? ring : clear;
            if (d >= 62 && d < 63) c = mix(ring, clear, d - 62);  // a smooth outer edge
            put(rgba, side, x, y, c);
        }
    }
    return make(side, side, std::move(rgba), "badge");
}

}  // namespace scenes
