/*
 * Builds white pixel buffers whose alpha carries the shape, uploads them as textures and keeps
 * them in a map keyed by width, height and radius. A request calls make() only when its entry has
 * no texture, then stamps the entry with the current frame, which sweeping goes by. Each texture
 * belongs to its entry, so removing an entry destroys the texture too.
 */
#include "engine/sdl/SdlShapeCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/sdl/SdlCacheSweep.h"

namespace engine {

namespace {
constexpr std::uint64_t kKeepFrames = 300;
// More than this (a window being resized makes new sizes every frame) keeps only what the
// last frame used.
constexpr std::size_t kMostEntries = 128;
constexpr int kLargestSide = 8192;
}  // namespace

SdlShapeCache::~SdlShapeCache() { clear(); }

void SdlShapeCache::clear() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture);
    entries_.clear();
}

void SdlShapeCache::sweep() {
    sweepCache(
        entries_, frame_, kKeepFrames, kMostEntries, [](const Entry&) { return false; },
        [](Entry& entry) { SDL_DestroyTexture(entry.texture); });
}

SDL_Texture* SdlShapeCache::roundedRect(int width, int height, int radius) {
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return nullptr;
    // Clamped before the lookup, so a 40 x 20 shape asked for with radius 10 or 15 shares one
    // entry. make() needs this limit too: std::clamp there requires r <= width - r.
    radius = std::clamp(radius, 0, std::min(width, height) / 2);
    Entry& entry = entries_[{width, height, radius}];
    if (!entry.texture) entry.texture = make(width, height, radius);
    entry.lastUsed = frame_;
    return entry.texture;
}

SDL_Texture* SdlShapeCache::make(int width, int height, int radius) {
    // Alpha is the share of each pixel inside the shape, so the edge is smooth at any size.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    const float r = static_cast<float>(radius);
    for (int y = 0; radius > 0 && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            // Nearest point of the rectangle inset by r; beside straight edges the distance stays
            // below r, so only corners fade.
            const float cx = std::clamp(px, r, static_cast<float>(width) - r);
            const float cy = std::clamp(py, r, static_cast<float>(height) - r);
            const float distance = std::hypot(px - cx, py - cy);
            // With radius 8, pixel (2, 2) is 7.78 from (8, 8): coverage 0.72, alpha 184.
            const float coverage = std::clamp(r - distance + 0.5f, 0.0f, 1.0f);
            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
                 3] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

}  // namespace engine
