// Every text of the game reads at 4.5:1 or better against what it is drawn on (WCAG AA), for
// the palette and for each text element of both scenes and of the templates they show.
// A text's background is what is drawn last under its centre before it: an earlier sibling,
// else its parent, and so on up; see-through colours are laid over what lies beneath them,
// and over a picture its darkest and its lightest pixel both count. Texts on a button that cannot be pressed are left
// out: a greyed control is exempt, and a locked level hides its number anyway.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/KeyboardFocus.h"
#include "engine/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/SceneKit.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

using engine::Color;

double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double luminance(Color c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }
double contrast(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Color over(Color top, Color beneath) {
    const float a = top.a;
    return {top.r * a + beneath.r * (1 - a), top.g * a + beneath.g * (1 - a), top.b * a + beneath.b * (1 - a), 1};
}

std::vector<Color> beneath(const engine::GameObject* node, engine::Vec2 at);

// The colours drawn by `object`'s own image at that point: its darkest and lightest pixels
// for a picture, its colour otherwise; see-through ones over what lies beneath; nothing
// when it draws nothing.
std::vector<Color> drawnBy(const engine::GameObject& object, engine::Vec2 at) {
    const auto* image = object.getComponent<engine::Image>();
    if (!image || image->color.a <= 0) return {};
    std::vector<Color> own;
    if (image->picture) {
        const auto pixels = image->picture->rgba();
        Color darkest{1, 1, 1, 1}, lightest{0, 0, 0, 1};
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            if (pixels[i + 3] < 128) continue;
            const Color p = Color::rgb(pixels[i], pixels[i + 1], pixels[i + 2]);
            if (luminance(p) < luminance(darkest)) darkest = p;
            if (luminance(p) > luminance(lightest)) lightest = p;
        }
        for (Color p : {darkest, lightest}) {
            own.push_back({p.r * image->color.r, p.g * image->color.g, p.b * image->color.b, image->color.a});
        }
    } else {
        own.push_back(image->color);
    }
    std::vector<Color> shown;
    for (Color c : own) {
        if (c.a >= 0.999f) {
            shown.push_back(c);
            continue;
        }
        for (Color under : beneath(&object, at)) shown.push_back(over(c, under));
    }
    return shown;
}

bool covers(const engine::GameObject& object, engine::Vec2 at) {
    const engine::Rect r = engine::screenRectOf(object);
    return at.x >= r.x && at.x < r.x + r.w && at.y >= r.y && at.y < r.y + r.h;
}

// What is drawn before `node` at that point: the last earlier sibling shown there, else its
// parent, and so on up to the screen's base.
std::vector<Color> beneath(const engine::GameObject* node, engine::Vec2 at) {
    const engine::GameObject* parent = node ? node->parent() : nullptr;
    if (!parent) return {Color::rgb(255, 255, 255)};
    std::size_t index = 0;
    while (index < parent->childCount() && parent->child(index) != node) ++index;
    for (std::size_t i = index; i-- > 0;) {
        const engine::GameObject& sibling = *parent->child(i);
        if (!sibling.activeSelf() || !covers(sibling, at)) continue;
        if (auto colours = drawnBy(sibling, at); !colours.empty()) return colours;
    }
    if (auto colours = drawnBy(*parent, at); !colours.empty()) return colours;
    return beneath(parent, at);
}

std::vector<Color> backgroundsOf(const engine::GameObject& textObject) {
    const engine::Rect r = engine::screenRectOf(textObject);
    const engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    if (auto colours = drawnBy(textObject, centre); !colours.empty()) return colours;
    return beneath(&textObject, centre);
}

bool onAGreyedButton(const engine::GameObject& object) {
    for (const engine::GameObject* at = &object; at; at = at->parent()) {
        if (const auto* button = at->getComponent<engine::Button>(); button && !button->pressable) return true;
    }
    return false;
}

std::string pathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* at = object.parent(); at; at = at->parent()) path = at->name() + "/" + path;
    return path;
}

class TextContrastTest : public menutest::MenuTest {
protected:
    /// Every text under the scene root (shown or not) against its backgrounds.
    void expectEveryTextReadable(const std::string& where) {
        int checked = 0;
        engine.visitAll([&](engine::GameObject& object) {
            const auto* text = object.getComponent<engine::Text>();
            if (!text || onAGreyedButton(object)) return true;
            for (Color background : backgroundsOf(object)) {
                const Color ink = over(text->color, background);
                EXPECT_GE(contrast(ink, background), 4.5)
                    << where << ": " << pathOf(object) << " (\"" << text->text << "\")";
            }
            ++checked;
            return true;
        });
        EXPECT_GT(checked, 10) << where << ": the walk found the texts";
    }
};

TEST_F(TextContrastTest, ThePalettesTextColoursReachAaOnTheColoursTheyAreDrawnOn) {
    using namespace scenes::kit;
    struct Pair {
        const char* name;
        Color ink, background;
    };
    const Pair pairs[] = {
        {"ink on a card", kInk, kCard},
        {"ink on a chip over a dimmed screen", kInk, over(kChip, over(kDim, kCard))},
        {"ink on a button", kInk, kButton},
        {"ink on a second choice", kInk, kSecondary},
        {"ink on an owned boost", kInk, kOwned},
        {"ink on each mode's colour", kInk, kRelaxColor},
        {"ink on the clock mode", kInk, kClockColor},
        {"ink on the moves mode", kInk, kStepsColor},
        {"an error on a card", kError, kCard},
        {"an error on a chip", kError, kChip},
        {"a note on a card", kNote, kCard},
        {"white on the accent", Color::rgb(255, 255, 255), kAccent},
    };
    for (const Pair& pair : pairs) {
        EXPECT_GE(contrast(over(pair.ink, pair.background), pair.background), 4.5) << pair.name;
    }
}

TEST_F(TextContrastTest, EveryTextOfTheMenuAndItsTemplatesReachesAa) {
    openMenu();
    for (const char* path : {"Prefabs/UserProfile", "Prefabs/PauseScreen", "Prefabs/HouseBanner"}) {
        ASSERT_TRUE(engine.instantiate(path)) << path;
    }
    expectEveryTextReadable("menu");
}

TEST_F(TextContrastTest, EveryTextOfTheBoardScreenReachesAa) {
    openGame("TimeChallenge", 3);
    expectEveryTextReadable("board");
}

}  // namespace
