/*
 * Keeps SDL textures for pictures, keyed by the picture's id and the drawn size. Both public
 * getters end in lookUp, which returns the stored texture while the picture's buffer and size
 * still match, and otherwise writes the pixels again, averaged by shrink when a smaller size was
 * asked for. lookUp stamps entries with frame_, and sweep advances that counter and frees by age,
 * so the sweep belongs once a frame, after the frame's lookups.
 */
#include "engine/sdl/SdlPictureCache.h"

#include <algorithm>
#include <vector>

#include "engine/Picture.h"
#include "engine/sdl/SdlCacheSweep.h"

namespace engine {

namespace {
// Ages are checked every 60th frame, so an unused entry goes 601 to 660 frames after its last use.
constexpr std::uint64_t kKeepFrames = 600;
// More than this (a window being resized makes new sizes every frame) keeps only what the
// last frame used.
constexpr std::size_t kMostEntries = 256;
// Below this much shrinking, scaling while drawing looks as good.
constexpr float kShrinkWorthIt = 1.25f;

// Area average in premultiplied alpha, so transparent pixels lend no colour to the edges.
std::vector<std::uint8_t> shrink(const Picture& picture, int width, int height) {
    const int sw = picture.width();
    const int sh = picture.height();
    const auto src = picture.rgba();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Integer edges make neighbouring boxes meet without gap or overlap: 290 rows into 80
        // gives rows 0-2, then 3-6. The max keeps a box from being empty, so count is never zero.
        const int y0 = y * sh / height;
        const int y1 = std::max(y0 + 1, (y + 1) * sh / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * sw / width;
            const int x1 = std::max(x0 + 1, (x + 1) * sw / width);
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* p =
                    &src[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x0)) *
                         4];
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    const double alpha = p[3];
                    r += p[0] * alpha;
                    g += p[1] * alpha;
                    b += p[2] * alpha;
                    a += alpha;
                }
            }
            std::uint8_t* o =
                &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
            const double count = static_cast<double>((y1 - y0) * (x1 - x0));
            // An opaque red pixel averaged with a transparent one stays pure red at alpha 128. A
            // wholly transparent box keeps the zeros the vector started with.
            if (a > 0) {
                o[0] = static_cast<std::uint8_t>(r / a + 0.5);
                o[1] = static_cast<std::uint8_t>(g / a + 0.5);
                o[2] = static_cast<std::uint8_t>(b / a + 0.5);
            }
            o[3] = static_cast<std::uint8_t>(a / count + 0.5);
        }
    }
    return out;
}
}  // namespace

SdlPictureCache::~SdlPictureCache() { clear(); }

// uploads_ is not reset, so textures made afterwards still raise the count.
void SdlPictureCache::clear() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture.texture);
    entries_.clear();
}

// The counter moves before ages are compared, so an entry used this frame has age 1 and survives
// even the crowded limit of 1.
void SdlPictureCache::sweep() {
    sweepCache(
        entries_, frame_, kKeepFrames, kMostEntries, [](const Entry& entry) { return entry.picture.expired(); },
        [](Entry& entry) { SDL_DestroyTexture(entry.texture.texture); });
}

PictureTexture SdlPictureCache::get(const std::shared_ptr<Picture>& picture) { return lookUp(picture, 0, 0); }

PictureTexture SdlPictureCache::getForSize(const std::shared_ptr<Picture>& picture, int drawWidth, int drawHeight) {
    if (!picture || drawWidth <= 0 || drawHeight <= 0) return get(picture);
    // Both axes must shrink enough: 290 x 290 into 80 x 80 passes, since 80 * 1.25 is 100, but 290
    // x 90 does not.
    const bool muchBigger = static_cast<float>(picture->width()) >= static_cast<float>(drawWidth) * kShrinkWorthIt &&
                            static_cast<float>(picture->height()) >= static_cast<float>(drawHeight) * kShrinkWorthIt;
    return muchBigger ? lookUp(picture, drawWidth, drawHeight) : get(picture);
}

PictureTexture SdlPictureCache::lookUp(const std::shared_ptr<Picture>& picture, int width, int height) {
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return {};
    const Key key{picture->id(), width, height};
    Entry& entry = entries_[key];
    entry.lastUsed = frame_;
    const std::uint8_t* pixels = picture->rgba().data();
    if (entry.texture.texture && entry.pixels == pixels && entry.sourceWidth == picture->width() &&
        entry.sourceHeight == picture->height()) {
        return entry.texture;
    }
    // Width 0 is the mark get() passes for the picture's own size.
    const bool ownSize = width == 0;
    const int w = ownSize ? picture->width() : width;
    const int h = ownSize ? picture->height() : height;
    if (!entry.texture.texture || entry.texture.width != w || entry.texture.height != h) {
        SDL_DestroyTexture(entry.texture.texture);
        entry.texture = {SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h), w, h};
        if (!entry.texture.texture) {
            // This ends the life of entry, so nothing may read it afterwards.
            entries_.erase(key);
            return {};
        }
        SDL_SetTextureBlendMode(entry.texture.texture, SDL_BLENDMODE_BLEND);
    }
    ++uploads_;
    if (ownSize) {
        SDL_UpdateTexture(entry.texture.texture, nullptr, pixels, w * 4);
    } else {
        const auto shrunk = shrink(*picture, w, h);
        SDL_UpdateTexture(entry.texture.texture, nullptr, shrunk.data(), w * 4);
    }
    // Held weakly, so the cache never keeps a picture alive and sweep can see it expire.
    entry.picture = picture;
    entry.pixels = pixels;
    entry.sourceWidth = picture->width();
    entry.sourceHeight = picture->height();
    return entry.texture;
}

}  // namespace engine
