#pragma once
// A small painter for the pictures the scenes draw themselves (tile backs, mode signs,
// the padlock, the match burst). A shape is a signed distance: negative inside, positive
// outside, in units of the canvas side (0 to 1 across). Painting a shape covers it with a
// colour over what is already there, with an edge about one pixel soft, so the pictures
// stay smooth when the renderer scales them down. Each shape carries the box it stays
// inside, and painting visits only that box: the menu's first start paints them all.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {
class Picture;
}

namespace scenes {

/// The length of (dx, dy): std::hypot's value for finite floats (glibc computes it this very
/// way, in double) without its call and checks, which painting pays for every pixel.
inline float lengthOf(float dx, float dy) {
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

/// An axis-aligned box in canvas units; a side may be infinite (a half plane has no end).
struct ShapeBounds {
    float left, top, right, bottom;
};

/// Signed distance to a shape's edge at (x, y), negative inside, in units of the canvas side,
/// with the box the shape stays inside. Outside the box the distance is at least the distance
/// to the box (as every shape below keeps it), so nothing beyond it gets painted.
struct Shape {
    std::function<float(float x, float y)> distance;
    ShapeBounds bounds;

    float operator()(float x, float y) const { return distance(x, y); }
};

class ShapeCanvas {
public:
    /// A transparent square of `side` pixels.
    explicit ShapeCanvas(int side);

    /// Cover `shape` with `color` (its alpha included) over what is painted already.
    void paint(const Shape& shape, engine::Color color);
    /// Cover `shape` with a colour that varies over the canvas (gradients, patterns).
    void paint(const Shape& shape, const std::function<engine::Color(float x, float y)>& color);

    /// The painted pixels as a picture named `name`.
    std::shared_ptr<engine::Picture> picture(const std::string& name) const;

private:
    int side_;
    std::vector<float> premultiplied_;  // r, g, b, a per pixel, colour times alpha
};

/// Shapes and ways to combine them, in canvas units.
namespace shape {

Shape circle(float cx, float cy, float r);
/// An axis-aligned box centred on (cx, cy), corners rounded by `radius`.
Shape box(float cx, float cy, float halfWidth, float halfHeight, float radius = 0);
/// A line from a to b with round ends, `radius` thick on each side.
Shape segment(float ax, float ay, float bx, float by, float radius);
/// An ellipse; the distance is approximate away from the edge, which is all painting needs.
Shape ellipse(float cx, float cy, float rx, float ry);
/// A closed polygon, points in order (either way round).
Shape polygon(std::vector<engine::Vec2> points);
/// A star of `points` tips between radius `outer` and `inner`, the first tip straight up.
Shape star(float cx, float cy, float outer, float inner, int points = 5);

/// The band `halfWidth` wide on either side of `s`'s edge: a ring of a circle, a frame of a box.
Shape outline(Shape s, float halfWidth);
Shape unite(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
/// `a` with `b` cut out of it.
Shape subtract(Shape a, Shape b);
/// `s` turned by `radians` (clockwise on the screen) about (cx, cy).
Shape rotated(Shape s, float cx, float cy, float radians);
/// Everything below the line y = `y` (greater y), or above it.
Shape below(float y);
Shape above(float y);

}  // namespace shape

}  // namespace scenes
