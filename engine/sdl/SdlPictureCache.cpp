#include "engine/sdl/SdlPictureCache.h"

#include "engine/Picture.h"

namespace engine {

namespace {
constexpr std::uint64_t kKeepFrames = 600;
constexpr std::uint64_t kSweepEvery = 60;
}  // namespace

SdlPictureCache::~SdlPictureCache() { clear(); }

void SdlPictureCache::clear() {
    for (auto& [id, entry] : entries_) SDL_DestroyTexture(entry.texture);
    entries_.clear();
}

void SdlPictureCache::sweep() {
    ++frame_;
    if (frame_ % kSweepEvery != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.picture.expired() || frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* SdlPictureCache::get(const std::shared_ptr<Picture>& picture) {
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return nullptr;
    Entry& entry = entries_[picture->id()];
    entry.lastUsed = frame_;
    const std::uint8_t* pixels = picture->rgba().data();
    if (entry.texture && entry.pixels == pixels && entry.width == picture->width() && entry.height == picture->height()) {
        return entry.texture;
    }
    if (!entry.texture || entry.width != picture->width() || entry.height != picture->height()) {
        SDL_DestroyTexture(entry.texture);
        entry.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture->width(),
                                          picture->height());
        if (!entry.texture) {
            entries_.erase(picture->id());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(entry.texture, nullptr, pixels, picture->width() * 4);
    entry.picture = picture;
    entry.pixels = pixels;
    entry.width = picture->width();
    entry.height = picture->height();
    return entry.texture;
}

}  // namespace engine
