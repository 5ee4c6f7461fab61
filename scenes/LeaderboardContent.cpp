/*
 * Makes the look of a leaderboard row and the object that controls the rows. Registration only
 * hands the engine a builder under a name; the builder then lays out one row and stores pointers
 * to its changeable parts in a LeaderboardDetailBox, through which the row can be filled. The
 * round look comes from two pictures computed here pixel by pixel, each drawn on first use and
 * shared by all rows afterwards.
 */
#include "scenes/LeaderboardContent.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/Picture.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "leaderboard/LeaderboardDetailBox.h"
#include "scenes/SceneKit.h"

namespace scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Picture;

constexpr float kPictureSide = 96;
constexpr int kPicturePixels = 192;  // twice the drawn size, so the circle stays smooth when scaled up
constexpr Color kMuted = Color::rgb(110, 110, 135);
constexpr Color kPlaceholderBack = Color::rgb(226, 230, 240);
constexpr Color kPlaceholderFigure = Color::rgb(164, 172, 192);
constexpr Color kRing = kit::kAccent;

// Clamping first keeps a value slightly outside 0..1 from wrapping round in the byte. Rounding is
// to nearest, so 0.5 gives 127.5 and then 128.
std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

/// A square picture whose every pixel is the average of 4 x 4 samples of `colourAt`, which
/// answers a colour for a point in 0..1 x 0..1 (alpha weighted, so edges blend smoothly).
template <class ColourAt>
std::shared_ptr<Picture> drawSquare(int side, const char* name, ColourAt colourAt) {
    auto picture = Picture::create(side, side, name);
    auto pixels = picture->rgba();
    constexpr int kSamples = 4;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid inside the pixel, at 0.125,
                    // 0.375, 0.625 and 0.875 of its width, so the pattern favours no side.
                    const float u =
                        (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / static_cast<float>(side);
                    const float v =
                        (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / static_cast<float>(side);
                    const Color c = colourAt(u, v);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            // Rows from the top, four bytes a pixel: at side 192, x 1 and y 2 give (2 * 192 + 1) *
            // 4 = 1540.
            const std::size_t at =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4;
            // Dividing by the summed alpha undoes the weighting, so clear samples do not darken
            // the colour. With 4 opaque ring samples and 12 clear ones the pixel keeps the full
            // ring colour at alpha 4 / 16, stored as 64. A wholly clear pixel has no alpha to
            // divide by and gets zeros.
            pixels[at + 0] = a > 0 ? channel(r / a) : 0;
            pixels[at + 1] = a > 0 ? channel(g / a) : 0;
            pixels[at + 2] = a > 0 ? channel(b / a) : 0;
            pixels[at + 3] = channel(a / (kSamples * kSamples));
        }
    }
    return picture;
}

float distanceFromCentre(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f); }

/// A grey head and shoulders: whose picture it is stays open until the real one arrives.
std::shared_ptr<Picture> placeholderPicture() {
    // The static runs the 192 x 192 x 16 samples once. Callers get the same picture object, so
    // changing its pixels would change every row that shows it.
    static const auto picture = drawSquare(kPicturePixels, "profile placeholder", [](float u, float v) {
        const bool head = std::hypot(u - 0.5f, v - 0.38f) < 0.17f;
        const float du = (u - 0.5f) / 0.32f;
        // The shoulders are an ellipse centred near the bottom edge, its top at 0.92 - 0.30 =
        // 0.62. The head ends at 0.38 + 0.17 = 0.55, which leaves a narrow gap as the neck; the
        // ellipse's lower part falls outside the picture.
        const float dv = (v - 0.92f) / 0.30f;
        const bool shoulders = du * du + dv * dv < 1.0f;
        return head || shoulders ? kPlaceholderFigure : kPlaceholderBack;
    });
    return picture;
}

/// Laid over the square picture: the card's colour outside the circle and a thin ring on its
/// edge make any picture look round.
std::shared_ptr<Picture> roundFramePicture() {
    static const auto picture = drawSquare(kPicturePixels, "profile frame", [](float u, float v) {
        const float d = distanceFromCentre(u, v);
        // Tested from the outside in, so the ring is only the band from 0.47 to 0.5, about 3 units
        // at the drawn size of 96. The corners are painted, not cut away, so the frame only works
        // on a kCard background.
        if (d > 0.5f) return kit::kCard;
        if (d > 0.47f) return kRing;
        return Color{0, 0, 0, 0};
    });
    return picture;
}

engine::Text& rowText(GameObject& row, const char* name, engine::Rect rect, float size, bool bold,
                      engine::TextAlign align, const char* value = "") {
    engine::Text& text = kit::text(row, name, rect, value, size, bold);
    text.align = align;
    return text;
}

void buildUserProfile(GameObject& root) {
    root.rect = {0, 0, kLeaderboardRowWidth, kLeaderboardRowHeight};
    auto& card = root.addComponent<engine::Image>();
    card.color = kit::kCard;
    card.cornerRadius = 24;

    auto& pictureObject = root.addChild("ProfilePic");
    // Centred in height: (130 - 96) / 2 = 17 above and below.
    pictureObject.rect = {18, (kLeaderboardRowHeight - kPictureSide) / 2, kPictureSide, kPictureSide};
    auto& picture = pictureObject.addComponent<engine::PictureDisplay>();
    picture.picture = placeholderPicture();
    // A child of the picture's object, so it is drawn on top and stays in place when the picture
    // itself is replaced.
    auto& frame = pictureObject.addChild("Frame");
    frame.rect = {0, 0, kPictureSide, kPictureSide};
    frame.addComponent<engine::Image>().picture = roundFramePicture();

    // The place, in a badge on the picture's corner.
    GameObject& placeBadge = kit::panel(root, "PlaceBadge", {6, 6, 48, 48}, kRing, 24);
    auto& box = root.addComponent<LeaderboardDetailBox>();
    box.Place = &kit::text(placeBadge, "Place", {0, 4, 48, 40}, "", 28, true);
    box.Place->color = kit::kCard;
    // The columns must not overlap: the picture ends at 114, the name runs from 134 to 424, and
    // the score takes 424 to 580 of the row's 600.
    box.Name = &rowText(root, "Name", {134, 14, 290, 54}, 34, true, engine::TextAlign::Left);
    box.RankLabel =
        &rowText(root, "LevelLabel", {134, 70, 100, 44}, 26, false, engine::TextAlign::Left, engine::english("Level"));
    box.RankLabel->color = kMuted;
    box.Rank = &rowText(root, "Rank", {236, 70, 104, 44}, 26, true, engine::TextAlign::Left);
    box.Score = &rowText(root, "Score", {424, 25, 156, 80}, 44, true, engine::TextAlign::Right);
    box.ProfilePic = &picture;
    // The player's own row carries a "You" tag beside the name.
    GameObject& ownMark = kit::panel(root, "OwnMark", {344, 74, 72, 36}, kRing, 18);
    kit::text(ownMark, "Text", {4, 2, 64, 32}, engine::english("You"), 22, true).color = kit::kCard;
    ownMark.setActive(false);
    box.OwnMark = &ownMark;
    // The same shared picture that ProfilePic starts with, not a second drawing.
    box.placeholder = placeholderPicture();
}

}  // namespace

void registerLeaderboardTemplates(engine::Engine& engine) {
    engine.registerTemplate("Prefabs/UserProfile", buildUserProfile);
}

// The object's name is also a lookup key: the daily panel's "Scores" buttons find the controller
// by it, so a rename must be made in both places. The scene owns the controller, and the returned
// reference is for wiring up its other fields.
LeaderBoardHandller& addLeaderboardHandler(GameObject& sceneRoot, GameObject& rowContainer) {
    auto& handler = sceneRoot.addChild("LeaderBoardHandller").addComponent<LeaderBoardHandller>();
    handler.layout = &rowContainer;
    return handler;
}

}  // namespace scenes
