#include "engine/sdl/SdlRenderer.h"

// Index
//   colours
//   the frame
//   elements
//   focus ring, read-back

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/KeyboardFocus.h"
#include "engine/Log.h"
#include "engine/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace engine {

namespace {

// ---------------------------------------------------------------- colours

// A held button darkens its own image; one that cannot be pressed is greyed and faded,
// which still reads on a colour-blind player's screen because the fade changes lightness.
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRingOuter = Color::rgb(24, 24, 36);
constexpr Color kRingInner = Color::rgb(255, 255, 255);
constexpr float kRingInnerWidth = 4;
constexpr Color kFieldEdge = Color::rgb(92, 84, 196);
constexpr Color kFieldInk = Color::rgb(40, 40, 60);
constexpr Color kPlaceholder = Color::rgb(40, 40, 60, 0.45f);
constexpr float kRingOuterWidth = 5;
// A tiny picture tiled over a big rectangle would need many thousands of copies a frame.
constexpr float kMostTiles = 4096;

Uint8 channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void fillNow(SDL_Renderer* renderer, const SDL_FRect& rect, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    // An opaque fill needs no blending, which the software renderer does pixel by pixel.
    SDL_SetRenderDrawBlendMode(renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    SDL_RenderFillRectF(renderer, &rect);
}

bool visible(Color color) { return channel(color.a) > 0; }

}  // namespace

// ---------------------------------------------------------------- the frame

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const AssetReader& assets, Log& log)
    : renderer_(renderer),
      log_(log),
      fonts_(assets, log),
      texts_(renderer, fonts_, log),
      pictures_(renderer),
      shapes_(renderer) {
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight));
}

void SdlRenderer::dropTextures() {
    texts_.clear();
    pictures_.clear();
    shapes_.clear();
    everDrawn_ = false;  // what the target shows can no longer be compared
}

bool SdlRenderer::DrawOp::operator==(const DrawOp& o) const {
    const auto sameRect = [](const SDL_FRect& x, const SDL_FRect& y) {
        return x.x == y.x && x.y == y.y && x.w == y.w && x.h == y.h;
    };
    return texture == o.texture && hasSource == o.hasSource &&
           (!hasSource ||
            (source.x == o.source.x && source.y == o.source.y && source.w == o.source.w && source.h == o.source.h)) &&
           sameRect(target, o.target) && r == o.r && g == o.g && b == o.b && a == o.a;
}

void SdlRenderer::fill(const SDL_FRect& rect, Color color) {
    frame_.ops.push_back(
        {nullptr, false, {}, rect, channel(color.r), channel(color.g), channel(color.b), channel(color.a)});
}

void SdlRenderer::copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& target, Color color) {
    frame_.ops.push_back({texture, source != nullptr, source ? *source : SDL_Rect{}, target, channel(color.r),
                          channel(color.g), channel(color.b), channel(color.a)});
}

void SdlRenderer::draw(Engine& engine, const FrameHighlights& highlights) {
    record(engine, highlights);
    replay();
}

bool SdlRenderer::drawIfChanged(Engine& engine, const FrameHighlights& highlights) {
    record(engine, highlights);
    if (everDrawn_ && frame_.outputWidth == drawn_.outputWidth && frame_.outputHeight == drawn_.outputHeight &&
        frame_.uploads == drawn_.uploads && frame_.ops == drawn_.ops)
        return false;
    replay();
    return true;
}

void SdlRenderer::record(Engine& engine, const FrameHighlights& highlights) {
    float scaleX = 1;
    float scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    scale_ = std::max(0.01f, std::min(scaleX, scaleY));
    textScale_ = engine.textScale();
    frame_.ops.clear();
    if (SDL_GetRendererOutputSize(renderer_, &frame_.outputWidth, &frame_.outputHeight) != 0) {
        frame_.outputWidth = 0;
        frame_.outputHeight = 0;
    }

    // The software renderer touches every pixel it fills, so each pixel is painted once where
    // it can be: the bars beside the screen, then the base only where the scene leaves it bare.
    if (!sceneCoversTheScreen(engine)) fill({0, 0, kScreenWidth, kScreenHeight}, kScreenBase);

    for (GameObject* root : {&engine.sceneRoot(), &engine.survivorRoot()}) {
        const Vec2 origin{root->rect.x, root->rect.y};
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->activeSelf()) drawObject(*root->child(i), origin, Placement{}, highlights);
        }
    }
    if (highlights.focused) drawFocusRing(*highlights.focused);

    texts_.sweep();
    pictures_.sweep();
    shapes_.sweep();
    frame_.uploads = pictures_.uploads();
}

void SdlRenderer::replay() {
    drawLetterbox();
    for (const DrawOp& op : frame_.ops) {
        if (op.texture) {
            SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
            SDL_SetTextureAlphaMod(op.texture, op.a);
            SDL_RenderCopyF(renderer_, op.texture, op.hasSource ? &op.source : nullptr, &op.target);
        } else {
            fillNow(renderer_, op.target, op.r, op.g, op.b, op.a);
        }
    }
    std::swap(frame_, drawn_);
    everDrawn_ = true;
}

void SdlRenderer::drawLetterbox() {
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
    SDL_Rect screen{};  // in screen units, offset by the bars
    SDL_RenderGetViewport(renderer_, &screen);
    const float barX = static_cast<float>(screen.x);
    const float barY = static_cast<float>(screen.y);
    if (barX <= 0 && barY <= 0) return;  // the target has the screen's shape: there are no bars

    // The bars lie outside the viewport, so draw them with the viewport opened to the whole
    // target. Each overlaps the screen by a unit, so no rounding leaves a seam; the scene
    // paints over that overlap afterwards.
    SDL_RenderSetViewport(renderer_, nullptr);
    const float width = static_cast<float>(outputWidth) / scale_ + 2;
    const float height = static_cast<float>(outputHeight) / scale_ + 2;
    const auto bar = [&](const SDL_FRect& rect) {
        fillNow(renderer_, rect, channel(kLetterbox.r), channel(kLetterbox.g), channel(kLetterbox.b), 255);
    };
    if (barX > 0) {
        bar({0, 0, barX + 1, height});
        bar({barX + kScreenWidth - 1, 0, barX + 2, height});
    }
    if (barY > 0) {
        bar({0, 0, width, barY + 1});
        bar({0, barY + kScreenHeight - 1, width, barY + 2});
    }
    // Setting the logical size again puts back the viewport exactly (a viewport read back in
    // screen units and set again could move it by a rounded pixel).
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight));
}

bool SdlRenderer::sceneCoversTheScreen(Engine& engine) const {
    // Only the scene's first drawn object can hide the base, and only as an opaque plain
    // colour over the whole screen (a canvas's background); anything else shows it somewhere.
    const GameObject& root = engine.sceneRoot();
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        const GameObject& first = *root.child(i);
        if (!first.activeSelf()) continue;
        const auto* image = first.getComponent<Image>();
        if (!image || image->picture || image->cornerRadius > 0 || !(image->fillAmount >= 1) ||
            channel(image->color.a) < 255 || first.getComponent<Button>() || first.scale != Vec2{1, 1})
            return false;
        const float left = root.rect.x + first.rect.x;
        const float top = root.rect.y + first.rect.y;
        return left <= 0 && top <= 0 && left + first.rect.w >= kScreenWidth && top + first.rect.h >= kScreenHeight;
    }
    return false;
}

void SdlRenderer::drawObject(GameObject& object, Vec2 parentOrigin, Placement placement,
                             const FrameHighlights& highlights) {
    const Vec2 origin{parentOrigin.x + object.rect.x, parentOrigin.y + object.rect.y};
    if (object.scale != Vec2{1, 1}) {
        // Scaling about the centre c: x -> c + s (x - c), then the ancestors' placement.
        const Vec2 centre{origin.x + object.rect.w / 2, origin.y + object.rect.h / 2};
        placement.b.x += placement.a.x * centre.x * (1 - object.scale.x);
        placement.b.y += placement.a.y * centre.y * (1 - object.scale.y);
        placement.a.x *= object.scale.x;
        placement.a.y *= object.scale.y;
    }
    const SDL_FRect rect{origin.x * placement.a.x + placement.b.x, origin.y * placement.a.y + placement.b.y,
                         object.rect.w * placement.a.x, object.rect.h * placement.a.y};
    // Squeezed to nothing, as a turning tile is for an instant: nothing of it shows.
    if (!(placement.a.x > 0) || !(placement.a.y > 0)) return;

    Color tint = kWhite;
    if (const auto* button = object.getComponent<Button>()) {
        if (!button->pressable) {
            tint = kDisabledTint;
        } else if (highlights.pressed == &object) {
            tint = kPressedTint;
        }
    }
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component* component = object.component(i);
        if (const auto* image = dynamic_cast<const Image*>(component)) {
            drawImage(*image, rect, tint);
        } else if (const auto* display = dynamic_cast<const PictureDisplay*>(component)) {
            drawPictureDisplay(*display, rect, tint);
        } else if (const auto* text = dynamic_cast<const Text*>(component)) {
            drawText(*text, rect);
        } else if (const auto* field = dynamic_cast<const TextField*>(component)) {
            // A white box with a coloured edge; the text starts inside a margin, so the caret never
            // touches the edge.
            constexpr float kEdge = 3;
            constexpr float kMargin = 16;
            fill(rect, kFieldEdge);
            const SDL_FRect inside{rect.x + kEdge, rect.y + kEdge, rect.w - 2 * kEdge, rect.h - 2 * kEdge};
            fill(inside, kWhite);
            Text shown;
            shown.align = TextAlign::Left;
            shown.fontSize = std::min(34.0f, rect.h * 0.55f);
            shown.text = field->text.empty() ? field->placeholder : field->text;
            shown.color = field->text.empty() ? kPlaceholder : kFieldInk;
            const SDL_FRect textBox{rect.x + kMargin, rect.y, std::max(0.0f, rect.w - 2 * kMargin), rect.h};
            drawText(shown, textBox);
            if (field->focused) {
                float caretX = textBox.x;
                if (!field->text.empty()) {
                    const int pixelSize = std::max(1, static_cast<int>(std::lround(shown.fontSize * scale_)));
                    const int boxWidth = std::max(1, static_cast<int>(std::lround(textBox.w * scale_)));
                    const int boxHeight = std::max(1, static_cast<int>(std::lround(textBox.h * scale_)));
                    if (const TextTexture* drawn =
                            texts_.get(shown.text, pixelSize, false, TextAlign::Left, boxWidth, boxHeight)) {
                        caretX += std::min(textBox.w, static_cast<float>(drawn->width) / scale_) + 2;
                    }
                }
                fill({caretX, rect.y + rect.h * 0.2f, 3, rect.h * 0.6f}, kFieldInk);
            }
        }
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        GameObject* child = object.child(i);
        if (child->activeSelf()) drawObject(*child, origin, placement, highlights);
    }
}

// ---------------------------------------------------------------- elements

void SdlRenderer::drawImage(const Image& image, const SDL_FRect& rect, Color tint) {
    const Color color = times(image.color, tint);
    const float share = std::isnan(image.fillAmount) ? 0.0f : std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (!visible(color) || share <= 0 || rect.w <= 0 || rect.h <= 0) return;
    const SDL_FRect shown{rect.x, rect.y, rect.w * share, rect.h};

    const int width = static_cast<int>(std::lround(rect.w * scale_));
    const int height = static_cast<int>(std::lround(rect.h * scale_));
    if (image.picture && image.drawMode == DrawMode::Tiled) {
        if (const PictureTexture tile = pictures_.get(image.picture); tile.texture) {
            drawTiled(tile, rect, shown.w, color);
            return;
        }
    } else if (const PictureTexture picture = pictures_.getForSize(image.picture, width, height); picture.texture) {
        const SDL_Rect source{0, 0,
                              std::max(1, static_cast<int>(std::lround(static_cast<float>(picture.width) * share))),
                              picture.height};
        copy(picture.texture, &source, shown, color);
        return;
    }
    const int radius = static_cast<int>(std::lround(image.cornerRadius * scale_));
    if (radius > 0) {
        if (SDL_Texture* shape = shapes_.roundedRect(width, height, radius)) {
            const SDL_Rect source{0, 0, std::max(1, static_cast<int>(std::lround(width * share))), height};
            copy(shape, &source, shown, color);
            return;
        }
    }
    fill(shown, color);
}

void SdlRenderer::drawTiled(const PictureTexture& tile, const SDL_FRect& rect, float visibleWidth, Color color) {
    // Each copy keeps the picture's own size in screen units; the last row and column are cut.
    float tileW = static_cast<float>(tile.width);
    float tileH = static_cast<float>(tile.height);
    while (std::ceil(visibleWidth / tileW) * std::ceil(rect.h / tileH) > kMostTiles) {
        tileW *= 2;
        tileH *= 2;
    }
    const float right = rect.x + visibleWidth;
    const float bottom = rect.y + rect.h;
    for (float y = rect.y; y < bottom; y += tileH) {
        const float h = std::min(tileH, bottom - y);
        for (float x = rect.x; x < right; x += tileW) {
            const float w = std::min(tileW, right - x);
            const SDL_Rect source{
                0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(tile.width) * w / tileW))),
                std::max(1, static_cast<int>(std::lround(static_cast<float>(tile.height) * h / tileH)))};
            const SDL_FRect target{x, y, w, h};
            copy(tile.texture, &source, target, color);
        }
    }
}

void SdlRenderer::drawPictureDisplay(const PictureDisplay& display, const SDL_FRect& rect, Color tint) {
    const Color color = times(display.color, tint);
    if (!visible(color) || rect.w <= 0 || rect.h <= 0) return;
    const PictureTexture picture = pictures_.getForSize(display.picture, static_cast<int>(std::lround(rect.w * scale_)),
                                                        static_cast<int>(std::lround(rect.h * scale_)));
    if (!picture.texture) return;
    copy(picture.texture, nullptr, rect, color);
}

void SdlRenderer::drawText(const Text& text, const SDL_FRect& rect) {
    if (text.text.empty() || !visible(text.color) || rect.w <= 0 || rect.h <= 0 || !(text.fontSize > 0)) return;
    // Text is laid out in the target's own pixels, so it stays sharp at any window size.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * textScale_ * scale_)));
    const int boxWidth = std::max(1, static_cast<int>(std::lround(rect.w * scale_)));
    const int boxHeight = std::max(1, static_cast<int>(std::lround(rect.h * scale_)));
    const TextTexture* drawn = texts_.get(text.text, pixelSize, text.bold, text.align, boxWidth, boxHeight);
    if (!drawn) return;
    // What the cache could not fit at half size is shrunk as a whole: text never leaves its element.
    const float fit = std::min({1.0f, rect.w * scale_ / static_cast<float>(drawn->width),
                                rect.h * scale_ / static_cast<float>(drawn->height)});
    const float w = static_cast<float>(drawn->width) * fit / scale_;
    const float h = static_cast<float>(drawn->height) * fit / scale_;
    float x = rect.x + (rect.w - w) / 2;
    if (text.align == TextAlign::Left) x = rect.x;
    if (text.align == TextAlign::Right) x = rect.x + rect.w - w;
    const SDL_FRect target{x, rect.y + (rect.h - h) / 2, w, h};
    copy(drawn->texture, nullptr, target, text.color);
}

// ---------------------------------------------------------------- focus ring, read-back

void SdlRenderer::drawFocusRing(const GameObject& focused) {
    // Two bands, white against the button and dark outside it, so the ring shows on any
    // colour without relying on hue.
    const Rect r = screenRectOf(focused);
    const auto band = [&](float inset, float width, Color color) {
        const float x = r.x - inset - width;
        const float y = r.y - inset - width;
        const float w = r.w + 2 * (inset + width);
        const float h = r.h + 2 * (inset + width);
        fill({x, y, w, width}, color);
        fill({x, y + h - width, w, width}, color);
        fill({x, y + width, width, h - 2 * width}, color);
        fill({x + w - width, y + width, width, h - 2 * width}, color);
    };
    band(0, kRingInnerWidth, kRingInner);
    band(kRingInnerWidth, kRingOuterWidth, kRingOuter);
}

std::shared_ptr<Picture> SdlRenderer::readPixels() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) return nullptr;
    auto picture = Picture::create(width, height, "screen");
    // Reading is clipped to the viewport, which the logical size shrinks to the game's
    // screen; lift it for the read so the picture is the whole target.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    const int read =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, picture->rgba().data(), width * 4);
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight));
    if (read != 0) {
        if (!readReported_) log_.error("screen: cannot read the drawn frame back ({})", SDL_GetError());
        readReported_ = true;
        return nullptr;
    }
    auto pixels = picture->rgba();
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return picture;
}

}  // namespace engine
