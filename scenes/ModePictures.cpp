/*
 * Paints the round mode logos and the mascots by layering distance shapes on a square ShapeCanvas,
 * then hands out copies. Coordinates are fractions of the canvas side with y growing downwards,
 * and a later paint covers an earlier one, so the order of the paint calls is the drawing order.
 * The small painters for leaf, clock, foot, face and body take a position and a size, which lets
 * logos and mascots share them. The two public functions keep their finished pictures in static
 * tables indexed by ModeSign, so the table order has to follow the enum.
 */
#include "scenes/ModePictures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Picture.h"
#include "scenes/SceneKit.h"
#include "scenes/ShapeCanvas.h"

namespace scenes {

namespace {

using engine::Color;
using namespace shape;

// Pixels along each edge. Shapes are given in fractions of the side, so changing this alters
// sharpness and memory (192 * 192 * 4 = 147,456 bytes a picture) but not the layout.
constexpr int kSide = 192;
constexpr float kTurn = 6.2831853f;
constexpr Color kWhite = Color::rgb(255, 255, 255);
constexpr Color kLeafGreen = Color::rgb(64, 160, 104);
constexpr Color kLeafVein = Color::rgb(210, 244, 222);
constexpr Color kFootInk = Color::rgb(80, 94, 208);
constexpr Color kClockRim = Color::rgb(236, 104, 80);
constexpr Color kCheek = Color::rgb(255, 130, 150, 0.45f);

Color darker(Color c, float by) { return {c.r * (1 - by), c.g * (1 - by), c.b * (1 - by), c.a}; }

// A point at `radius` from (cx, cy) in the direction a clock hand at `turns` points.
engine::Vec2 onDial(float cx, float cy, float radius, float turns) {
    // Sine goes to x and minus cosine to y because y grows downwards: 0 turns gives the top of the
    // dial, 0.25 the right-hand side, 0.5 the bottom.
    return {cx + radius * std::sin(turns * kTurn), cy - radius * std::cos(turns * kTurn)};
}

// ---------------------------------------------------------------- signs

// A leaf from `tip` to `base`: two arcs meeting at both ends, a midrib, two veins a side.
void paintLeaf(ShapeCanvas& canvas, engine::Vec2 base, engine::Vec2 tip, float width, Color fill) {
    const float dx = tip.x - base.x, dy = tip.y - base.y;
    const float length = lengthOf(dx, dy);
    const float half = length / 2;
    // Circles through both ends whose overlap is `width` across.
    const float radius = (half * half + (width / 2) * (width / 2)) / width;
    // How far each circle's centre sits from the leaf's middle, one on either side. For the logo's
    // leaf, length 0.622 and width 0.3 give a radius of about 0.398 and an offset of 0.248, so
    // each edge bulges 0.15 from the midrib. The formula needs a width above zero and no greater
    // than the length.
    const float offset = radius - width / 2;
    // Unit vector across the leaf. The division means base and tip must be different points.
    const float nx = -dy / length, ny = dx / length;
    const float mx = (base.x + tip.x) / 2, my = (base.y + tip.y) / 2;
    canvas.paint(intersect(circle(mx + nx * offset, my + ny * offset, radius),
                           circle(mx - nx * offset, my - ny * offset, radius)),
                 fill);
    // A segment takes a radius, so this is half the midrib's thickness.
    const float rib = width * 0.045f;
    canvas.paint(segment(base.x + dx * 0.08f, base.y + dy * 0.08f, base.x + dx * 0.86f, base.y + dy * 0.86f, rib),
                 kLeafVein);
    // Vein pairs leave the midrib at 35% and 60% of the way to the tip. Each ends 16% further
    // along and 0.3 of the width out, so the veins slant towards the tip, and the sign of side
    // mirrors them.
    for (float t : {0.35f, 0.6f}) {
        const float px = base.x + dx * t, py = base.y + dy * t;
        for (float side : {1.0f, -1.0f}) {
            const float ex = px + dx * 0.16f + nx * side * width * 0.3f;
            const float ey = py + dy * 0.16f + ny * side * width * 0.3f;
            canvas.paint(segment(px, py, ex, ey, rib * 0.8f), kLeafVein);
        }
    }
    // The stem runs backwards from the base, away from the tip, for 14% of the leaf's length.
    canvas.paint(segment(base.x, base.y, base.x - dx * 0.14f, base.y - dy * 0.14f, rib * 1.2f), darker(fill, 0.2f));
}

// A round clock face with twelve ticks and hands at ten to twelve.
void paintClockFace(ShapeCanvas& canvas, float cx, float cy, float r, bool withHands) {
    canvas.paint(circle(cx, cy, r), kClockRim);
    // The white disc leaves a rim 0.16 of the radius wide.
    canvas.paint(circle(cx, cy, r * 0.84f), kWhite);
    for (int i = 0; i < 12; ++i) {
        // Ticks 0, 3, 6 and 9 start nearer the centre and are thicker; every tick ends at the same
        // 0.74 of the radius, inside the white disc.
        const bool quarter = i % 3 == 0;
        const engine::Vec2 from = onDial(cx, cy, r * (quarter ? 0.6f : 0.66f), static_cast<float>(i) / 12);
        const engine::Vec2 to = onDial(cx, cy, r * 0.74f, static_cast<float>(i) / 12);
        canvas.paint(segment(from.x, from.y, to.x, to.y, r * (quarter ? 0.05f : 0.03f)), kit::kInk);
    }
    if (!withHands) return;
    // Turns count clockwise from the top: 10/12 points at the ten mark, 0 at the twelve, and 0.32
    // just short of the four, since 0.32 * 12 = 3.84.
    const engine::Vec2 hour = onDial(cx, cy, r * 0.38f, 10.0f / 12);
    const engine::Vec2 minute = onDial(cx, cy, r * 0.56f, 0);
    const engine::Vec2 second = onDial(cx, cy, r * 0.6f, 0.32f);
    canvas.paint(segment(cx, cy, hour.x, hour.y, r * 0.065f), kit::kInk);
    canvas.paint(segment(cx, cy, minute.x, minute.y, r * 0.05f), kit::kInk);
    canvas.paint(segment(cx, cy, second.x, second.y, r * 0.022f), kClockRim);
    // Painted last, so the hub covers the point where the three hands meet.
    canvas.paint(circle(cx, cy, r * 0.08f), kClockRim);
}

// One bare footprint, toes up, turned by `radians`; `mirrored` makes the other foot.
void paintFootprint(ShapeCanvas& canvas, float cx, float cy, float size, float radians, bool mirrored, Color ink) {
    // Flips only the offsets from cx, so the big toe moves from the left to the right. The turn is
    // not flipped: a caller drawing a pair passes opposite angles.
    const float m = mirrored ? -1.0f : 1.0f;
    Shape foot = unite(ellipse(cx + m * size * 0.06f, cy - size * 0.12f, size * 0.34f, size * 0.46f),
                       ellipse(cx - m * size * 0.02f, cy + size * 0.42f, size * 0.24f, size * 0.28f));
    // Five toes along an arc above the sole, the big toe first.
    const float toes[5][3] = {{-0.2f, -0.72f, 0.13f},
                              {0.06f, -0.78f, 0.1f},
                              {0.26f, -0.7f, 0.085f},
                              {0.41f, -0.56f, 0.075f},
                              {0.5f, -0.38f, 0.065f}};
    for (const auto& toe : toes) {
        foot = unite(std::move(foot), circle(cx + m * toe[0] * size, cy + toe[1] * size, toe[2] * size));
    }
    // Sole and toes are one shape by now, so a single turn about (cx, cy) keeps them together. A
    // positive angle leans the toes to the right.
    canvas.paint(rotated(std::move(foot), cx, cy, radians), ink);
}

// ---------------------------------------------------------------- mascots

// Two eyes with a shine, a smile and rosy cheeks, centred on (cx, cy).
void paintFace(ShapeCanvas& canvas, float cx, float cy, float size) {
    for (float side : {-1.0f, 1.0f}) {
        const float ex = cx + side * size * 0.36f;
        canvas.paint(circle(ex, cy, size * 0.2f), kWhite);
        // The pupil and its shine are shifted the same way in both eyes, not mirrored by side, so
        // the two eyes look in one direction.
        canvas.paint(circle(ex + size * 0.03f, cy + size * 0.02f, size * 0.12f), kit::kInk);
        canvas.paint(circle(ex + size * 0.07f, cy - size * 0.04f, size * 0.04f), kWhite);
        canvas.paint(circle(cx + side * size * 0.62f, cy + size * 0.3f, size * 0.12f), kCheek);
    }
    // The smile is a ring centred 0.14 of the size below cy, kept only from 0.22 down. That is
    // below the ring's centre, so just its lower arc remains.
    canvas.paint(
        intersect(outline(circle(cx, cy + size * 0.14f, size * 0.26f), size * 0.05f), below(cy + size * 0.22f)),
        kit::kInk);
}

// The lighter disc is smaller and sits slightly higher than the dark one, which leaves a dark edge
// of 0.04 r at the top and 0.12 r at the bottom, like shading.
void paintBody(ShapeCanvas& canvas, float cx, float cy, float r, Color color) {
    canvas.paint(circle(cx, cy, r), darker(color, 0.18f));
    canvas.paint(circle(cx, cy - r * 0.04f, r * 0.92f), color);
    // A soft shine on the upper left gives the body some roundness.
    canvas.paint(ellipse(cx - r * 0.38f, cy - r * 0.42f, r * 0.22f, r * 0.14f), Color::rgb(255, 255, 255, 0.45f));
}

std::shared_ptr<engine::Picture> leafMascot() {
    ShapeCanvas canvas(kSide);
    // Both leaves go down before the body, whose top is at 0.6 - 0.36 = 0.24, so it covers their
    // shared base at 0.26 and they seem to grow from behind it.
    paintLeaf(canvas, {0.5f, 0.26f}, {0.76f, 0.06f}, 0.16f, kLeafGreen);
    paintLeaf(canvas, {0.5f, 0.26f}, {0.28f, 0.1f}, 0.12f, darker(kLeafGreen, 0.1f));
    paintBody(canvas, 0.5f, 0.6f, 0.36f, kit::kRelaxColor);
    paintFace(canvas, 0.5f, 0.6f, 0.26f);
    return canvas.picture("relax mascot");
}

std::shared_ptr<engine::Picture> clockMascot() {
    ShapeCanvas canvas(kSide);
    // An alarm clock: two bells and a hammer on top, two feet below.
    for (float side : {-1.0f, 1.0f}) {
        const float bx = 0.5f + side * 0.25f;
        // The circle is cut flat before it is turned, so the cut edge tilts outwards with the
        // bell. Intersecting first also gives the unbounded half-plane a finite box, which keeps
        // the painted area small.
        canvas.paint(rotated(intersect(circle(bx, 0.2f, 0.12f), above(0.24f)), bx, 0.2f, side * 0.5f), kClockRim);
        canvas.paint(segment(0.5f + side * 0.2f, 0.84f, 0.5f + side * 0.28f, 0.94f, 0.035f), darker(kClockRim, 0.2f));
    }
    canvas.paint(segment(0.5f, 0.1f, 0.5f, 0.2f, 0.025f), kit::kInk);
    canvas.paint(circle(0.5f, 0.09f, 0.04f), kit::kInk);
    // Painted after the bells and feet to hide their inner ends, and without hands because the
    // mascot's face goes there.
    paintClockFace(canvas, 0.5f, 0.56f, 0.38f, false);
    paintFace(canvas, 0.5f, 0.58f, 0.2f);
    return canvas.picture("clock mascot");
}

std::shared_ptr<engine::Picture> stepsMascot() {
    ShapeCanvas canvas(kSide);
    paintBody(canvas, 0.5f, 0.46f, 0.34f, kit::kStepsColor);
    paintFace(canvas, 0.5f, 0.46f, 0.25f);
    // Two big feet, ready to walk.
    for (float side : {-1.0f, 1.0f}) {
        // The feet reach up to 0.78 while the body ends at 0.8, so painting them later puts them
        // in front of it.
        canvas.paint(ellipse(0.5f + side * 0.17f, 0.86f, 0.14f, 0.08f), darker(kFootInk, 0.1f));
        canvas.paint(ellipse(0.5f + side * 0.17f, 0.85f, 0.11f, 0.055f), kFootInk);
    }
    return canvas.picture("steps mascot");
}

// Leaves a margin of 0.02 round the badge and a ring 0.07 wide. A sign painted on top has to stay
// within 0.41 of the centre to keep off the ring.
void paintBadge(ShapeCanvas& canvas, Color ring) {
    canvas.paint(circle(0.5f, 0.5f, 0.48f), ring);
    canvas.paint(circle(0.5f, 0.5f, 0.41f), kWhite);
}

std::shared_ptr<engine::Picture> paintLogo(ModeSign sign) {
    ShapeCanvas canvas(kSide);
    switch (sign) {
        case ModeSign::Leaf:
            paintBadge(canvas, kit::kRelaxColor);
            paintLeaf(canvas, {0.3f, 0.72f}, {0.74f, 0.28f}, 0.3f, kLeafGreen);
            return canvas.picture("relax logo");
        case ModeSign::Clock:
            paintBadge(canvas, kit::kClockColor);
            paintClockFace(canvas, 0.5f, 0.5f, 0.34f, true);
            return canvas.picture("clock logo");
        case ModeSign::Footprints:
            paintBadge(canvas, kit::kStepsColor);
            // One foot is lower left and the other upper right, mirrored and turned the opposite
            // way, which reads as a stride.
            paintFootprint(canvas, 0.37f, 0.6f, 0.19f, -0.2f, false, kFootInk);
            paintFootprint(canvas, 0.63f, 0.4f, 0.19f, 0.2f, true, kFootInk);
            return canvas.picture("steps logo");
    }
    // Reached only by a value outside the enumerators; the picture is then fully transparent.
    return canvas.picture("logo");
}

std::shared_ptr<engine::Picture> paintCharacter(ModeSign sign) {
    switch (sign) {
        case ModeSign::Leaf:
            return leafMascot();
        case ModeSign::Clock:
            return clockMascot();
        case ModeSign::Footprints:
            return stepsMascot();
    }
    return leafMascot();
}

// Relies on the enumerators counting from 0 without gaps. There is no range check, so a new sign
// needs an entry in both tables below.
std::size_t indexOf(ModeSign sign) { return static_cast<std::size_t>(sign); }

// A picture of its own identity with the pixels and name of one painted already.
std::shared_ptr<engine::Picture> copyOf(const engine::Picture& painted) {
    auto copy = engine::Picture::create(0, 0, painted.name());
    const auto pixels = painted.rgba();
    // The pixels go into a fresh vector, so the copy shares no buffer with the painted original.
    copy->setPixels(painted.width(), painted.height(), std::vector<std::uint8_t>(pixels.begin(), pixels.end()));
    return copy;
}

}  // namespace

// Both scenes show every sign, several of them twice, so each is painted once a run and
// handed out as copies, which cost a memcpy instead of a paint.
std::shared_ptr<engine::Picture> modeLogo(ModeSign sign) {
    // A local static is initialised on the first call, and other threads calling meanwhile wait
    // for it. That first call paints all three logos, whichever sign was asked for.
    static const std::shared_ptr<engine::Picture> painted[] = {paintLogo(ModeSign::Leaf), paintLogo(ModeSign::Clock),
                                                               paintLogo(ModeSign::Footprints)};
    return copyOf(*painted[indexOf(sign)]);
}

std::shared_ptr<engine::Picture> modeCharacter(ModeSign sign) {
    static const std::shared_ptr<engine::Picture> painted[] = {
        paintCharacter(ModeSign::Leaf), paintCharacter(ModeSign::Clock), paintCharacter(ModeSign::Footprints)};
    // Handing out a copy means that a caller changing its picture cannot alter the kept one.
    return copyOf(*painted[indexOf(sign)]);
}

}  // namespace scenes
