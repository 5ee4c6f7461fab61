#include "scenes/ShapeCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Picture.h"

namespace scenes {

ShapeCanvas::ShapeCanvas(int side) : side_(side), premultiplied_(static_cast<std::size_t>(side) * side * 4, 0.0f) {}

void ShapeCanvas::paint(const Shape& shape, engine::Color color) {
    paint(shape, [color](float, float) { return color; });
}

void ShapeCanvas::paint(const Shape& shape, const std::function<engine::Color(float x, float y)>& color) {
    const float unit = 1.0f / static_cast<float>(side_);
    // A pixel is covered only where the distance is under half a pixel, so a pixel whose
    // centre lies more than that outside the bounds stays as it is; one more is for rounding.
    const auto firstPixel = [&](float edge) {
        return static_cast<int>(std::clamp(std::floor(edge / unit - 1.5f), 0.0f, static_cast<float>(side_)));
    };
    const auto endPixel = [&](float edge) {
        return static_cast<int>(std::clamp(std::ceil(edge / unit + 1.5f), 0.0f, static_cast<float>(side_)));
    };
    const int left = firstPixel(shape.bounds.left), right = endPixel(shape.bounds.right);
    const int top = firstPixel(shape.bounds.top), bottom = endPixel(shape.bounds.bottom);
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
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
    // std::lround without the library call: halves away from zero, and for 0 <= v < 2^24 the
    // fraction v - floor(v) is exact, so every byte comes out as lround would give it.
    const auto byte = [](float v) {
        const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
        const int whole = static_cast<int>(scaled);
        return static_cast<std::uint8_t>(scaled - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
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

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

ShapeBounds enclose(ShapeBounds bounds, float x, float y) {
    return {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x), std::max(bounds.bottom, y)};
}

}  // namespace

Shape circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return lengthOf(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}

Shape box(float cx, float cy, float halfWidth, float halfHeight, float radius) {
    return {[=](float x, float y) {
                const float qx = std::fabs(x - cx) - (halfWidth - radius);
                const float qy = std::fabs(y - cy) - (halfHeight - radius);
                return lengthOf(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
            },
            {cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight}};
}

Shape segment(float ax, float ay, float bx, float by, float radius) {
    return {
        [=](float x, float y) {
            const float ex = bx - ax, ey = by - ay;
            const float wx = x - ax, wy = y - ay;
            const float length2 = ex * ex + ey * ey;
            const float t = length2 > 0 ? std::clamp((wx * ex + wy * ey) / length2, 0.0f, 1.0f) : 0.0f;
            return lengthOf(wx - ex * t, wy - ey * t) - radius;
        },
        {std::min(ax, bx) - radius, std::min(ay, by) - radius, std::max(ax, bx) + radius, std::max(ay, by) + radius}};
}

Shape ellipse(float cx, float cy, float rx, float ry) {
    // The approximate distance still stays above a pixel beyond a pixel and a half outside
    // the box (checked over the ellipses the pictures use), which is all the bounds need.
    return {[=](float x, float y) {
                const float px = x - cx, py = y - cy;
                const float k0 = lengthOf(px / rx, py / ry);
                const float k1 = lengthOf(px / (rx * rx), py / (ry * ry));
                return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
            },
            {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape polygon(std::vector<engine::Vec2> points) {
    ShapeBounds bounds{infinity, infinity, -infinity, -infinity};
    for (const engine::Vec2 point : points) bounds = enclose(bounds, point.x, point.y);
    return {[points = std::move(points)](float x, float y) {
                float nearest = 1e9f;
                bool inside = false;
                for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const engine::Vec2 a = points[i], b = points[j];
                    const float ex = b.x - a.x, ey = b.y - a.y;
                    const float wx = x - a.x, wy = y - a.y;
                    const float length2 = ex * ex + ey * ey;
                    const float t = length2 > 0 ? std::clamp((wx * ex + wy * ey) / length2, 0.0f, 1.0f) : 0.0f;
                    nearest = std::min(nearest, lengthOf(wx - ex * t, wy - ey * t));
                    // Crossings of a ray to the right tell inside from outside, whichever way round.
                    if ((a.y > y) != (b.y > y) && x < ex * (y - a.y) / ey + a.x) inside = !inside;
                }
                return inside ? -nearest : nearest;
            },
            bounds};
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
    const ShapeBounds b = s.bounds;
    return {[s = std::move(s.distance), halfWidth](float x, float y) { return std::fabs(s(x, y)) - halfWidth; },
            {b.left - halfWidth, b.top - halfWidth, b.right + halfWidth, b.bottom + halfWidth}};
}

Shape unite(Shape a, Shape b) {
    const ShapeBounds bounds{std::min(a.bounds.left, b.bounds.left), std::min(a.bounds.top, b.bounds.top),
                             std::max(a.bounds.right, b.bounds.right), std::max(a.bounds.bottom, b.bounds.bottom)};
    return {
        [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::min(a(x, y), b(x, y)); },
        bounds};
}

Shape intersect(Shape a, Shape b) {
    // Outside the overlap of the boxes a point is outside one of them, and the larger
    // distance is at least that one's.
    const ShapeBounds bounds{std::max(a.bounds.left, b.bounds.left), std::max(a.bounds.top, b.bounds.top),
                             std::min(a.bounds.right, b.bounds.right), std::min(a.bounds.bottom, b.bounds.bottom)};
    return {
        [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::max(a(x, y), b(x, y)); },
        bounds};
}

Shape subtract(Shape a, Shape b) {
    const ShapeBounds bounds = a.bounds;
    return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
                return std::max(a(x, y), -b(x, y));
            },
            bounds};
}

Shape rotated(Shape s, float cx, float cy, float radians) {
    const float c = std::cos(radians), sn = std::sin(radians);
    // The turned shape lies inside its box's corners turned the same way, boxed again.
    const ShapeBounds b = s.bounds;
    ShapeBounds bounds{-infinity, -infinity, infinity, infinity};
    if (std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom)) {
        bounds = {infinity, infinity, -infinity, -infinity};
        for (const float x : {b.left, b.right}) {
            for (const float y : {b.top, b.bottom}) {
                const float dx = x - cx, dy = y - cy;
                bounds = enclose(bounds, cx + dx * c - dy * sn, cy + dx * sn + dy * c);
            }
        }
    }
    // Turning the shape one way is asking it about the point turned the other way.
    return {[s = std::move(s.distance), cx, cy, c, sn](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                return s(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
            },
            bounds};
}

Shape below(float y0) {
    return {[y0](float, float y) { return y0 - y; }, {-infinity, y0, infinity, infinity}};
}

Shape above(float y0) {
    return {[y0](float, float y) { return y - y0; }, {-infinity, -infinity, infinity, y0}};
}

}  // namespace shape

}  // namespace scenes
