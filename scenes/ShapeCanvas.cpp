#include "scenes/ShapeCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Picture.h"

namespace scenes {

ShapeCanvas::ShapeCanvas(int side) : side_(side), premultiplied_(static_cast<std::size_t>(side) * side * 4, 0.0f) {}

void ShapeCanvas::paint(const Shape& shape, engine::Color color) {
    paint(shape, [color](float, float) { return color; });
}

void ShapeCanvas::paint(const Shape& shape, const std::function<engine::Color(float x, float y)>& color) {
    const float unit = 1.0f / static_cast<float>(side_);
    for (int py = 0; py < side_; ++py) {
        for (int px = 0; px < side_; ++px) {
            const float x = (static_cast<float>(px) + 0.5f) * unit;
            const float y = (static_cast<float>(py) + 0.5f) * unit;
            // Distance in pixels decides the cover: full a half pixel inside, none a half outside.
            const float cover = std::clamp(0.5f - shape(x, y) / unit, 0.0f, 1.0f);
            if (cover <= 0) continue;
            const engine::Color c = color(x, y);
            const float a = std::clamp(c.a, 0.0f, 1.0f) * cover;
            float* p = &premultiplied_[(static_cast<std::size_t>(py) * static_cast<std::size_t>(side_) +
                                        static_cast<std::size_t>(px)) *
                                       4];
            p[0] = c.r * a + p[0] * (1 - a);
            p[1] = c.g * a + p[1] * (1 - a);
            p[2] = c.b * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
    }
}

std::shared_ptr<engine::Picture> ShapeCanvas::picture(const std::string& name) const {
    std::vector<std::uint8_t> rgba(premultiplied_.size());
    const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (std::size_t i = 0; i < premultiplied_.size(); i += 4) {
        const float a = premultiplied_[i + 3];
        // Pictures keep straight alpha; a transparent pixel keeps no colour.
        for (std::size_t k = 0; k < 3; ++k) rgba[i + k] = a > 0 ? byte(premultiplied_[i + k] / a) : 0;
        rgba[i + 3] = byte(a);
    }
    auto result = engine::Picture::create(0, 0, name);
    result->setPixels(side_, side_, std::move(rgba));
    return result;
}

namespace shape {

Shape circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape box(float cx, float cy, float halfWidth, float halfHeight, float radius) {
    return [=](float x, float y) {
        const float qx = std::fabs(x - cx) - (halfWidth - radius);
        const float qy = std::fabs(y - cy) - (halfHeight - radius);
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape segment(float ax, float ay, float bx, float by, float radius) {
    return [=](float x, float y) {
        const float ex = bx - ax, ey = by - ay;
        const float wx = x - ax, wy = y - ay;
        const float length2 = ex * ex + ey * ey;
        const float t = length2 > 0 ? std::clamp((wx * ex + wy * ey) / length2, 0.0f, 1.0f) : 0.0f;
        return std::hypot(wx - ex * t, wy - ey * t) - radius;
    };
}

Shape ellipse(float cx, float cy, float rx, float ry) {
    return [=](float x, float y) {
        const float px = x - cx, py = y - cy;
        const float k0 = std::hypot(px / rx, py / ry);
        const float k1 = std::hypot(px / (rx * rx), py / (ry * ry));
        return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
    };
}

Shape polygon(std::vector<engine::Vec2> points) {
    return [points = std::move(points)](float x, float y) {
        float nearest = 1e9f;
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const engine::Vec2 a = points[i], b = points[j];
            const float ex = b.x - a.x, ey = b.y - a.y;
            const float wx = x - a.x, wy = y - a.y;
            const float length2 = ex * ex + ey * ey;
            const float t = length2 > 0 ? std::clamp((wx * ex + wy * ey) / length2, 0.0f, 1.0f) : 0.0f;
            nearest = std::min(nearest, std::hypot(wx - ex * t, wy - ey * t));
            // Crossings of a ray to the right tell inside from outside, whichever way round.
            if ((a.y > y) != (b.y > y) && x < ex * (y - a.y) / ey + a.x) inside = !inside;
        }
        return inside ? -nearest : nearest;
    };
}

Shape star(float cx, float cy, float outer, float inner, int points) {
    std::vector<engine::Vec2> corners;
    for (int i = 0; i < points * 2; ++i) {
        const float angle = -1.5707963f + static_cast<float>(i) * 3.14159265f / static_cast<float>(points);
        const float r = i % 2 == 0 ? outer : inner;
        corners.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return polygon(std::move(corners));
}

Shape outline(Shape s, float halfWidth) {
    return [s = std::move(s), halfWidth](float x, float y) { return std::fabs(s(x, y)) - halfWidth; };
}

Shape unite(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape intersect(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape rotated(Shape s, float cx, float cy, float radians) {
    const float c = std::cos(radians), sn = std::sin(radians);
    // Turning the shape one way is asking it about the point turned the other way.
    return [s = std::move(s), cx, cy, c, sn](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return s(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
    };
}

Shape below(float y0) {
    return [y0](float, float y) { return y0 - y; };
}

Shape above(float y0) {
    return [y0](float, float y) { return y - y0; };
}

}  // namespace shape

}  // namespace scenes
