#pragma once
// Small value types of the screen: colours and rectangles in logical units
// (a portrait screen of 720 x 1280 units, scaled to the window by the backend).

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color rgb(int r, int g, int b, float a = 1) {
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
    }
    bool operator==(const Color&) const = default;
};

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

/// A rectangle relative to the parent object's top-left corner, y pointing down.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr float kScreenWidth = 720.0f;
inline constexpr float kScreenHeight = 1280.0f;

}  // namespace engine
