// What the screen shows: the offscreen renderer draws a scene into 720 x 1280 pixels, and
// the pixels say whether each element landed where and how it should.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/FrameRenderer.h"
#include "engine/KeyboardFocus.h"
#include "engine/Picture.h"
#include "engine/sdl/SdlOffscreenRenderer.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"
#include "support/Pixels.h"
#include "support/ShippedAssets.h"
#include "tests/engine/EngineFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Picture;
using engine::Rect;

using testsupport::near;
using testsupport::Rgb;
using testsupport::rgbAt;

// Blending and scaling round differently from one SDL build to the next.
constexpr int kRounding = 3;

// Channels here run from 0 to 255, unlike engine::Color, whose channels run from 0 to 1. These
// colours lie far apart, so a wrong one cannot pass within kRounding.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// Builds an opaque picture by calling colour once per pixel, row by row. Despite the name it can
// hold a pattern, since colour gets the pixel's x and y: tests use this for stripes and
// two-coloured halves.
std::shared_ptr<Picture> solid(int w, int h, std::function<Rgb(int x, int y)> colour) {
    auto picture = Picture::create(w, h, "test");
    auto px = picture->rgba();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            // Four bytes per pixel, rows one after another. In a picture 10 wide, pixel (3, 2)
            // starts at (2 * 10 + 3) * 4 = 92. The casts come before the multiplication so that it
            // is done in size_t rather than int.
            const std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            px[i] = static_cast<std::uint8_t>(c.r);
            px[i + 1] = static_cast<std::uint8_t>(c.g);
            px[i + 2] = static_cast<std::uint8_t>(c.b);
            // Full alpha, so transparency in a drawing can only come from the component's own
            // colour.
            px[i + 3] = 255;
        }
    }
    return picture;
}

// Draws the engine's current scene through a real renderer and reads the pixels back. Tests add
// objects, call draw() and then probe single pixels or measure the ink, meaning what differs from
// the empty screen's colour kept in base.
class SdlRendererTest : public enginetest::EngineTest {
protected:
    // The renderer is made here but checked in SetUp, because a fatal ASSERT returns from its
    // function and cannot be used in a constructor.
    SdlRendererTest() : renderer(engine::makeOffscreenRenderer(testsupport::shippedAssets(), log)) {}

    void SetUp() override {
        ASSERT_TRUE(renderer) << "the offscreen renderer did not start";
        // Must be sampled before a test adds objects: base stands for the empty screen in the
        // probes without a colour and in both ink helpers.
        base = rgbAt(*draw(), 0, 0);
    }

    // Draws the scene as it stands, with the current highlights, without running an engine frame.
    // A failed read is recorded but does not end the test, so a caller that should stop there
    // needs its own ASSERT.
    std::shared_ptr<Picture> draw() {
        renderer->draw(engine, highlights);
        auto shot = renderer->readScreen();
        EXPECT_TRUE(shot);
        return shot;
    }

    // Adds a plain coloured Image. With a parent, rect is relative to the parent's top left
    // corner.
    GameObject& box(const std::string& name, Rect rect, Color color, GameObject* parent = nullptr) {
        GameObject& object = make(name, parent);
        object.rect = rect;
        object.addComponent<Image>().color = color;
        return object;
    }

    // Pixels in `area` that differ from the empty screen.
    int inkIn(const Picture& shot, Rect area) const {
        // The area is half open: x = 100 with w = 50 covers columns 100 to 149. It must lie within
        // the picture, since nothing here clips it.
        int ink = 0;
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.h); ++y) {
            for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.w); ++x) {
                // The tolerance of 8 is wider than kRounding, so a pixel that barely departs from
                // the empty screen does not count as ink.
                if (!near(rgbAt(shot, x, y), base, 8)) ++ink;
            }
        }
        return ink;
    }

    // The smallest rectangle holding every pixel that differs from the empty screen.
    std::optional<Rect> inkBounds(const Picture& shot) const {
        // The bounds start inside out, so the first ink pixel sets all four of them. If there is
        // none, right is still -1, which is how an empty drawing is recognised below.
        int left = shot.width(), top = shot.height(), right = -1, bottom = -1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (near(rgbAt(shot, x, y), base, 8)) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0) return std::nullopt;
        // right and bottom are the last ink pixels themselves, hence the + 1: a single pixel at
        // (5, 7) gives {5, 7, 1, 1}.
        return Rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
                    static_cast<float>(bottom - top + 1)};
    }

    std::unique_ptr<engine::FrameRenderer> renderer;
    // Empty unless a test fills it in before calling draw(), so by default nothing is drawn as
    // held or focused.
    engine::FrameHighlights highlights;
    Rgb base;
};

// A table of small scenes, each with points and the colour expected there. Probes sit on both
// sides of an edge where its exact place matters, and away from seams where filtering may mix two
// colours.
TEST_F(SdlRendererTest, ImagesAndPicturesLandWhereTheirRectanglesSay) {
    struct Probe {
        int x, y;
        std::optional<Rgb> colour;  ///< none: the empty screen shows there
    };
    struct Case {
        const char* name;
        // Runs after the case's own empty scene is loaded, so it only has to add objects.
        std::function<void()> build;
        std::vector<Probe> probes;
    };
    const Color red{1, 0, 0, 1};
    const std::vector<Case> cases = {
        {"a plain image fills exactly its rectangle",
         [&] {
             // Covers columns 100 to 149 and rows 200 to 239. The probes take the first and last
             // pixel inside, then the nearest one outside to the right, left and bottom.
             box("Red", {100, 200, 50, 40}, red);
         },
         {{100, 200, kRed}, {149, 239, kRed}, {150, 239, {}}, {99, 200, {}}, {100, 240, {}}}},
        {"a child sits at its parent's position plus its own",
         [&] {
             GameObject& panel = make("Panel");
             panel.rect = {100, 100, 300, 300};
             GameObject& inner = make("Inner", &panel);
             inner.rect = {50, 50, 100, 100};
             // Lands at 100 + 50 + 20 = 170 across and 100 + 50 + 30 = 180 down, so (175, 185) is
             // its middle. The probe (25, 35) would be blue if both parents were ignored, and (75,
             // 85) if only the nearer one counted.
             box("Blue", {20, 30, 10, 10}, {0, 0, 1, 1}, &inner);
         },
         {{175, 185, kBlue}, {25, 35, {}}, {75, 85, {}}}},
        {"fill amount 0.5 leaves the right half undrawn",
         [&] {
             // Half of 200 is 100, so column 99 is the last one filled and column 100 the first
             // left empty.
             box("Bar", {0, 0, 200, 20}, {0, 1, 0, 1}).getComponent<Image>()->fillAmount = 0.5f;
         },
         {{0, 10, kGreen}, {99, 10, kGreen}, {100, 10, {}}, {199, 10, {}}}},
        {"fill amount 0 draws nothing",
         [&] {
             box("Bar", {0, 0, 200, 20}, red).getComponent<Image>()->fillAmount = 0;
         },
         {{0, 10, {}}, {100, 10, {}}}},
        {"an object hidden itself or through its parent is not drawn",
         [&] {
             box("Hidden", {0, 0, 50, 50}, red).setActive(false);
             GameObject& panel = box("HiddenPanel", {100, 0, 50, 50}, red);
             box("Child", {0, 0, 20, 20}, {0, 0, 1, 1}, &panel);
             panel.setActive(false);
             GameObject& shown = box("ShownPanel", {200, 0, 50, 50}, red);
             // Its parent stays visible, so (210, 10) must show the parent's red rather than this
             // child's blue.
             box("HiddenChild", {0, 0, 20, 20}, {0, 0, 1, 1}, &shown).setActive(false);
         },
         {{25, 25, {}}, {110, 10, {}}, {140, 40, {}}, {210, 10, kRed}}},
        {"alpha 0 is invisible, as a matched pair becomes",
         [&] {
             box("Faded", {0, 0, 50, 50}, {1, 0, 0, 0});
         },
         {{25, 25, {}}}},
        {"half alpha blends with what lies beneath",
         [&] {
             box("White", {0, 0, 100, 100}, {1, 1, 1, 1});
             // Half of red over white gives 255 for red and 127.5 for green and blue, expected as
             // 128 and covered by kRounding.
             box("Veil", {0, 0, 100, 100}, {1, 0, 0, 0.5f});
         },
         {{50, 50, Rgb{255, 128, 128}}}},
        {"a later sibling covers an earlier one",
         [&] {
             box("Under", {0, 0, 100, 100}, red);
             box("Over", {50, 0, 100, 100}, {0, 0, 1, 1});
         },
         {{25, 50, kRed}, {75, 50, kBlue}, {125, 50, kBlue}}},
        {"rounded corners leave the corners undrawn",
         [&] {
             // The corner's arc is centred 30 in from both edges. Point (2, 2) is about 40 away
             // from (30, 30), outside the radius, while (50, 1) and (1, 50) lie on the straight
             // parts of the edges.
             box("Round", {0, 0, 100, 100}, red).getComponent<Image>()->cornerRadius = 30;
         },
         {{2, 2, {}}, {97, 97, {}}, {50, 50, kRed}, {50, 1, kRed}, {1, 50, kRed}}},
        {"a picture is stretched over the rectangle and tinted by the colour",
         [&] {
             auto* image = box("Picture", {0, 0, 100, 50}, {1, 1, 1, 1}).getComponent<Image>();
             // Two source pixels stretched over 100 leave a seam at 50. The probes at 20 and 80
             // keep clear of it, because scaling may blend the colours there.
             image->picture = solid(2, 1, [](int x, int) { return x == 0 ? kRed : kWhite; });
             auto* tinted = box("Tinted", {200, 0, 100, 50}, {0, 0, 1, 1}).getComponent<Image>();
             // White times the tint is the tint itself, so this one must come out pure blue.
             tinted->picture = solid(2, 2, [](int, int) { return kWhite; });
         },
         {{20, 25, kRed}, {80, 25, kWhite}, {250, 25, kBlue}}},
        {"a picture drawn much smaller is averaged, not sampled",
         [&] {
             // Stripes one pixel wide: sampling would show black or white, averaging grey.
             auto* image = box("Stripes", {0, 0, 20, 20}, {1, 1, 1, 1}).getComponent<Image>();
             // Ten source columns fall on one drawn column, five black and five white, so the
             // average is 127.5.
             image->picture = solid(200, 200, [](int x, int) { return x % 2 ? kWhite : Rgb{0, 0, 0}; });
             auto* halves = box("Halves", {100, 0, 40, 40}, {1, 1, 1, 1}).getComponent<Image>();
             // Guards against averaging too widely: the halves meet at x = 120 on the screen, and
             // 15 pixels to either side the colours must still be pure.
             halves->picture = solid(400, 400, [](int x, int) { return x < 200 ? kRed : kBlue; });
         },
         {{10, 10, Rgb{128, 128, 128}}, {105, 20, kRed}, {135, 20, kBlue}}},
        {"a tiled picture repeats at its own size and is cut at the edge",
         [&] {
             auto* image = box("Tiles", {0, 0, 35, 10}, {1, 1, 1, 1}).getComponent<Image>();
             // A width of 35 holds three whole tiles and half of a fourth. That half is its red
             // side, columns 30 to 34, and column 36 is already outside.
             image->picture = solid(10, 10, [](int x, int) { return x < 5 ? kRed : kBlue; });
             image->drawMode = engine::DrawMode::Tiled;
         },
         {{2, 5, kRed}, {7, 5, kBlue}, {12, 5, kRed}, {17, 5, kBlue}, {32, 5, kRed}, {36, 5, {}}}},
        {"a scale narrows an object about its centre, its children with it",
         [&] {
             // 100 wide at half scale: drawn from 125 to 175; the child's left half lands at 125-150.
             GameObject& card = box("Card", {100, 0, 100, 40}, red);
             card.scale = {0.5f, 1};
             box("Left", {0, 0, 50, 40}, {0, 0, 1, 1}, &card);
         },
         {{110, 20, {}}, {130, 20, kBlue}, {160, 20, kRed}, {190, 20, {}}}},
        {"scales multiply down the tree, and a scale above 1 grows past the rectangle",
         [&] {
             GameObject& outer = make("Outer");
             outer.rect = {0, 100, 200, 100};
             outer.scale = {2, 2};  // about (100, 150)
             GameObject& inner = box("Inner", {50, 25, 100, 50}, {0, 1, 0, 1}, &outer);
             // The two scales multiply to 1, so the box keeps its own size of 100 x 50 about (100,
             // 150): 50 to 150 across and 125 to 175 down. With only the outer scale (60, 120)
             // would be green, and with only the inner one (55, 150) would be empty.
             inner.scale = {0.5f, 0.5f};  // about its own centre, which is the outer's
         },
         {{45, 150, {}}, {60, 120, {}}, {55, 150, kGreen}, {145, 170, kGreen}, {155, 150, {}}}},
        {"a scale of 0 draws nothing of the object or its children",
         [&] {
             GameObject& card = box("Edge", {0, 0, 100, 100}, red);
             // Zero on one axis is enough. The probes at 49 and 50 straddle the centre line, where
             // a leftover sliver would show.
             card.scale = {0, 1};
             box("Face", {10, 10, 80, 80}, {0, 0, 1, 1}, &card);
         },
         {{50, 50, {}}, {49, 50, {}}}},
        {"a picture display shows its picture tinted, and nothing without one",
         [&] {
             GameObject& face = make("Face");
             face.rect = {0, 0, 40, 40};
             auto& display = face.addComponent<engine::PictureDisplay>();
             display.picture = solid(4, 4, [](int, int) { return kWhite; });
             display.color = {0, 1, 0, 1};
             GameObject& empty = make("Empty");
             empty.rect = {100, 0, 40, 40};
             empty.addComponent<engine::PictureDisplay>();
         },
         {{20, 20, kGreen}, {120, 20, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads an empty scene under its own name, so that objects of the case before do
        // not show where this one expects the empty screen. The scene's builder does nothing
        // because the objects are added after loading.
        engine.registerScene(c.name, [](GameObject&) {});
        ASSERT_TRUE(engine.loadSceneNow(c.name));
        c.build();
        const auto shot = draw();
        ASSERT_TRUE(shot);
        for (const auto& probe : c.probes) {
            const Rgb want = probe.colour.value_or(base);
            const Rgb got = rgbAt(*shot, probe.x, probe.y);
            EXPECT_TRUE(near(got, want, kRounding))
                << "at " << probe.x << "," << probe.y << ": " << got << " instead of " << want;
        }
    }
}

// Guards against a stale copy of a picture on the screen. It draws after each change, because only
// a picture that has already been shown can have an outdated copy.
TEST_F(SdlRendererTest, NewPixelsOfAShownPictureShowInTheNextDrawing) {
    GameObject& face = make("Face");
    face.rect = {0, 0, 40, 40};
    auto& display = face.addComponent<engine::PictureDisplay>();
    // Bigger than drawn, so it is shown from a copy averaged down to the drawn size.
    display.picture = solid(80, 80, [](int, int) { return kRed; });
    EXPECT_TRUE(near(rgbAt(*draw(), 20, 20), kRed, kRounding));

    // A downloaded picture arrives in the same picture object, at the same size or another.
    const auto pixelsOf = [](const std::shared_ptr<Picture>& p) {
        return std::vector<std::uint8_t>(p->rgba().begin(), p->rgba().end());
    };
    // Same object and same size: only the pixels tell that something changed.
    display.picture->setPixels(80, 80, pixelsOf(solid(80, 80, [](int, int) { return kBlue; })));
    EXPECT_TRUE(near(rgbAt(*draw(), 20, 20), kBlue, kRounding));
    // Now smaller than the 40 x 40 it is drawn at, so it is enlarged where the earlier ones were
    // reduced.
    display.picture->setPixels(8, 8, pixelsOf(solid(8, 8, [](int, int) { return kRed; })));
    EXPECT_TRUE(near(rgbAt(*draw(), 20, 20), kRed, kRounding));

    // Here the picture object itself is replaced, rather than its pixels.
    display.picture = solid(4, 4, [](int, int) { return kGreen; });
    EXPECT_TRUE(near(rgbAt(*draw(), 20, 20), kGreen, kRounding));
}

// The loop below demands of each case that ink exists and stays inside the box. The check function
// adds what is particular to a case, and is empty where fitting in the box is the whole point.
TEST_F(SdlRendererTest, TextDrawsInsideItsRectangleWrappedAndAligned) {
    struct Case {
        const char* name;
        std::string text;
        Rect rect;
        engine::TextAlign align;
        float fontSize;
        std::function<void(const Rect& ink, const Rect& rect)> check;
        float textScale = 1;  // the player's text size
    };
    const std::vector<Case> cases = {
        {"a short line, centred",
         "Hello",
         {100, 100, 300, 80},
         engine::TextAlign::Center,
         36,
         [](const Rect& ink, const Rect& r) {
             EXPECT_NEAR(ink.x + ink.w / 2, r.x + r.w / 2, 6) << "centred across";
             // Looser than across, because "Hello" has tall letters but none that reach below the
             // baseline, so its ink need not be centred even when its line is.
             EXPECT_NEAR(ink.y + ink.h / 2, r.y + r.h / 2, 8) << "centred down";
         }},
        {"a long line wraps onto several lines inside the box",
         "Come and play this exciting game, I have won this level",
         {100, 100, 200, 400},
         engine::TextAlign::Center,
         30,
         [](const Rect& ink, const Rect&) { EXPECT_GT(ink.h, 30 * 2.5f) << "more than two lines"; }},
        {"left aligned starts at the left edge",
         "Hi",
         {100, 100, 500, 80},
         engine::TextAlign::Left,
         36,
         [](const Rect& ink, const Rect& r) { EXPECT_LT(ink.x, r.x + 10); }},
        {"right aligned ends at the right edge",
         "Hi",
         {100, 100, 500, 80},
         engine::TextAlign::Right,
         36,
         [](const Rect& ink, const Rect& r) { EXPECT_GT(ink.x + ink.w, r.x + r.w - 10); }},
        {"a word too long for the box is drawn smaller to fit",
         "Congratulations",
         {100, 100, 150, 60},
         engine::TextAlign::Center,
         40,
         [](const Rect&, const Rect&) {}},
        {"a line in a box one line tall stays one line, smaller, at the large text size",
         "Lumapip - a new board every day",
         {100, 100, 300, 44},
         engine::TextAlign::Left,
         32,
         [](const Rect& ink, const Rect&) { EXPECT_LT(ink.h, 30) << "one line"; },
         1.25f},
        {"what half size cannot fit is shrunk further, never drawn past its box",
         "Congratulations",
         {100, 100, 110, 30},
         engine::TextAlign::Center,
         80,
         [](const Rect&, const Rect&) {},
         1.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.registerScene(c.name, [](GameObject&) {});
        ASSERT_TRUE(engine.loadSceneNow(c.name));
        GameObject& label = make("Label");
        label.rect = c.rect;
        auto& text = label.addComponent<engine::Text>();
        text.text = c.text;
        text.align = c.align;
        text.fontSize = c.fontSize;
        // Black on the light empty screen, so the letters stand out well beyond the ink tolerance.
        text.color = {0, 0, 0, 1};
        // Set in each case, also when it is 1, because the engine is shared by the whole loop and
        // an enlarged size would carry over to the next case.
        engine.setTextScale(c.textScale);

        const auto shot = draw();
        // Measured over the whole screen, not just the label's box, since ink outside the box is
        // what the checks below look for.
        const auto ink = inkBounds(*shot);
        ASSERT_TRUE(ink) << "no text drawn";
        EXPECT_GT(inkIn(*shot, c.rect), 50);
        EXPECT_GE(ink->x, c.rect.x);
        EXPECT_GE(ink->y, c.rect.y);
        // Both sides are one past the last column, so ink that reaches the box's last pixel still
        // passes.
        EXPECT_LE(ink->x + ink->w, c.rect.x + c.rect.w);
        EXPECT_LE(ink->y + ink->h, c.rect.y + c.rect.h);
        c.check(*ink, c.rect);
    }
}

TEST_F(SdlRendererTest, ButtonsLookPressedOrDimmedAndTheFocusRingIsADoubleOutline) {
    const Color orange = Color::rgb(255, 196, 87);
    // The return type is spelled out because a lambda would otherwise return a Button by value,
    // and setting pressable would not reach the one in the scene.
    const auto makeButton = [&](const std::string& name, float x) -> engine::Button& {
        return box(name, {x, 100, 100, 60}, orange).addComponent<engine::Button>();
    };
    makeButton("Normal", 100);
    GameObject& held = makeButton("Held", 300).gameObject();
    makeButton("Locked", 500).pressable = false;
    GameObject& focused = box("Focused", {300, 400, 100, 60}, orange);
    focused.addComponent<engine::Button>();

    // The focused object comes first, the held one second. The focused button stands in a row of
    // its own, so its ring cannot touch the buttons being compared.
    highlights = {&focused, &held};
    const auto shot = draw();
    const Rgb normal = rgbAt(*shot, 150, 130);
    const Rgb pressed = rgbAt(*shot, 350, 130);
    const Rgb locked = rgbAt(*shot, 550, 130);
    EXPECT_TRUE(near(normal, {255, 196, 87}, kRounding)) << normal;
    // Compares brightness as the sum of the channels: the normal orange is 255 + 196 + 87 = 538,
    // so the held button must stay below about 478.
    EXPECT_LT(pressed.r + pressed.g + pressed.b, normal.r + normal.g + normal.b - 60)
        << "held looks darker: " << pressed;
    EXPECT_FALSE(near(locked, normal, 20)) << "a locked button looks different: " << locked;
    EXPECT_FALSE(near(locked, pressed, 20)) << "and unlike a held one: " << locked;

    // Around the focused button: white right at its edge, dark outside that.
    for (const auto& [x, y] : {std::pair{298, 430}, {401, 430}, {350, 398}, {350, 461}}) {
        // The button covers columns 300 to 399 and rows 400 to 459, so these points are the second
        // pixel outside each edge.
        EXPECT_TRUE(near(rgbAt(*shot, x, y), kWhite, kRounding))
            << "inner ring at " << x << "," << y << ": " << rgbAt(*shot, x, y);
    }
    // Seven pixels outside each edge, beyond the white ring.
    for (const auto& [x, y] : {std::pair{293, 430}, {406, 430}, {350, 393}, {350, 466}}) {
        const Rgb c = rgbAt(*shot, x, y);
        // Only darkness is required, not an exact colour: 150 out of a possible 765.
        EXPECT_LT(c.r + c.g + c.b, 150) << "outer ring at " << x << "," << y << ": " << c;
    }
    EXPECT_TRUE(near(rgbAt(*shot, 350, 430), {255, 196, 87}, kRounding)) << "the button itself is not covered";
    EXPECT_TRUE(near(rgbAt(*shot, 280, 430), base, kRounding)) << "nothing beyond the ring";
}

// The same backend is run first without a renderer and then with one, to show that lastFrame()
// stays null until one is attached.
TEST_F(SdlRendererTest, TheHeadlessBackendDrawsOnlyWithARendererAttached) {
    box("Red", {0, 0, 100, 100}, {1, 0, 0, 1});
    engine.runFrame();
    EXPECT_EQ(engine.lastFrame(), nullptr) << "the game's tests do not draw";

    backend.setFrameRenderer(engine::makeOffscreenRenderer(testsupport::shippedAssets(), log));
    GameObject& button = box("Play", {200, 200, 100, 100}, {0, 0, 1, 1});
    button.addComponent<engine::Button>();
    // The first key only shows where the focus starts, which is on the scene's single button. It
    // has to come before the frame whose picture is checked.
    backend.keyboardFocus().handleKey(engine, engine::FocusKey::Down);
    engine.runFrame();
    const auto shot = engine.lastFrame();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 720);
    EXPECT_EQ(shot->height(), 1280);
    EXPECT_TRUE(near(rgbAt(*shot, 50, 50), kRed, kRounding));
    // Two pixels left of the button's edge at 200, inside the white inner ring.
    EXPECT_TRUE(near(rgbAt(*shot, 198, 250), kWhite, kRounding)) << "the console's keyboard focus is drawn too";
}

// Each pixel is painted once where it can be, so the screen's parts must still each show their
// own colour on a target of another shape: the bars, the base under a bare scene, a canvas.
TEST_F(SdlRendererTest, BarsBaseAndCanvasEachShowOnTargetsOfAnyShape) {
    const auto rgb = [](Color c) {
        // Rounded rather than cut off, since a channel stored as a fraction of 255 may come back
        // slightly below its whole number.
        return Rgb{static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                   static_cast<int>(std::lround(c.b * 255))};
    };
    const Rgb bars = rgb(engine::SdlRenderer::kLetterbox);
    // Read from the renderer, so these expectations follow a change of its colours. The half-clear
    // case below has the base written out as 248, 249, 252 and must be changed along with it.
    const Rgb bare = rgb(engine::SdlRenderer::kScreenBase);
    const Rgb canvas{40, 120, 200};
    struct Case {
        const char* what;
        int width, height;                // the target, in pixels
        // The screen keeps its 720 x 1280 shape at the largest size that fits, centred. A 500 x
        // 640 target gives a scale of 0.5 and a screen of 360 x 640, leaving (500 - 360) / 2 = 70
        // on either side.
        int screenX, screenY;             // where the screen's top left lands
        int screenW, screenH;             // and its size there
        std::optional<Color> background;  // the scene's first object over the whole screen
        Rgb inside;
    };
    const Case cases[] = {
        {"the screen's shape, a bare scene", 720, 1280, 0, 0, 720, 1280, std::nullopt, bare},
        {"the screen's shape, a canvas", 720, 1280, 0, 0, 720, 1280, Color::rgb(40, 120, 200), canvas},
        {"wider: bars left and right", 1000, 1280, 140, 0, 720, 1280, Color::rgb(40, 120, 200), canvas},
        {"taller: bars above and below", 720, 1500, 0, 110, 720, 1280, std::nullopt, bare},
        {"half size and wider", 500, 640, 70, 0, 360, 640, Color::rgb(40, 120, 200), canvas},
        {"a half-clear canvas shows the base through it", 720, 1280, 0, 0, 720, 1280, Color::rgb(40, 120, 200, 0.5f),
         Rgb{(40 + 248 + 1) / 2, (120 + 249 + 1) / 2, (200 + 252 + 1) / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(surface);
        // Draws straight into the surface's memory, without a window. The surface must therefore
        // outlive this renderer, which is why it is freed last.
        SDL_Renderer* target = SDL_CreateSoftwareRenderer(surface);
        ASSERT_TRUE(target);
        // Yesterday's frame in a colour no part has, so a pixel left unpainted shows.
        SDL_SetRenderDrawColor(target, 255, 0, 255, 255);
        SDL_RenderClear(target);
        std::shared_ptr<Picture> shot;
        {
            // Lives in its own block so that it is gone before the SDL renderer it draws with is
            // destroyed. The picture is declared outside and survives it.
            engine::SdlRenderer drawing(target, testsupport::shippedAssets(), log);
            GameObject* background = nullptr;
            if (c.background) background = &box("Canvas", {0, 0, 720, 1280}, *c.background);
            drawing.draw(engine, highlights);
            shot = drawing.readPixels();
            if (background) background->destroy();
            // Run after the pixels are read, so that the destroyed canvas is gone before the next
            // case, which may expect a bare scene.
            engine.runFrame();
        }
        SDL_DestroyRenderer(target);
        SDL_FreeSurface(surface);
        // Checked only after the SDL objects are released, so a failed read does not leak them.
        ASSERT_TRUE(shot);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool onScreen =
                    x >= c.screenX && x < c.screenX + c.screenW && y >= c.screenY && y < c.screenY + c.screenH;
                const Rgb expected = onScreen ? c.inside : bars;
                // The count goes up only for a pixel that does not match, because && skips the
                // increment otherwise. The first three are reported by position and the rest only
                // counted, which keeps a wholly wrong picture from flooding the output.
                if (!near(rgbAt(*shot, x, y), expected, kRounding) && wrong++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << rgbAt(*shot, x, y) << " instead of " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
