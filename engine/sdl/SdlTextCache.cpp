#include "engine/sdl/SdlTextCache.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/sdl/SdlCacheSweep.h"
#include "engine/sdl/SdlFonts.h"

namespace engine {

namespace {
constexpr std::uint64_t kKeepFrames = 300;
// More than this (a window being resized makes new sizes every frame) keeps only what the
// last frame used.
constexpr std::size_t kMostEntries = 256;

int wrappedAlign(TextAlign align) {
    switch (align) {
        case TextAlign::Left:
            return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlign::Right:
            return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlign::Center:
            break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}
// The width of the widest word of `text` (words end at spaces and line breaks).
int widestWord(TTF_Font* font, const std::string& text) {
    int widest = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        if (end > start) {
            int width = 0;
            TTF_SizeUTF8(font, text.substr(start, end - start).c_str(), &width, nullptr);
            widest = std::max(widest, width);
        }
        start = end + 1;
    }
    return widest;
}

}  // namespace

SdlTextCache::SdlTextCache(SDL_Renderer* renderer, SdlFonts& fonts, Log& log)
    : renderer_(renderer), fonts_(fonts), log_(log) {}

SdlTextCache::~SdlTextCache() { clear(); }

void SdlTextCache::clear() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture.texture);
    entries_.clear();
}

void SdlTextCache::sweep() {
    sweepCache(
        entries_, frame_, kKeepFrames, kMostEntries, [](const Entry&) { return false; },
        [](Entry& entry) { SDL_DestroyTexture(entry.texture.texture); });
}

const TextTexture* SdlTextCache::get(const std::string& text, int pixelSize, bool bold, TextAlign align, int boxWidth,
                                     int boxHeight) {
    if (text.empty() || pixelSize <= 0) return nullptr;
    Key key{text, pixelSize, bold, static_cast<int>(align), boxWidth, boxHeight};
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // A failure is kept too (a null texture), so a bad text costs one attempt, not one a frame.
        it =
            entries_.emplace(std::move(key), Entry{render(text, pixelSize, bold, align, boxWidth, boxHeight), 0}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture.texture ? &it->second.texture : nullptr;
}

TextTexture SdlTextCache::render(const std::string& text, int pixelSize, bool bold, TextAlign align, int boxWidth,
                                 int boxHeight) {
    const SDL_Color white{255, 255, 255, 255};
    const int smallest = std::max(4, pixelSize / 2);
    SDL_Surface* surface = nullptr;
    int size = pixelSize;
    for (;; size = std::max(smallest, size * 9 / 10)) {
        SDL_FreeSurface(surface);
        surface = nullptr;
        TTF_Font* font = fonts_.font(size, bold);
        if (!font) return {};
        int oneLine = 0;
        TTF_SizeUTF8(font, text.c_str(), &oneLine, nullptr);
        const bool hasBreak = text.find('\n') != std::string::npos;
        // A box with room for one line only keeps its text on one line and draws it smaller:
        // wrapping there would push the second line out of the box (a banner in a small window).
        const bool oneLineBox = boxHeight < 2 * TTF_FontLineSkip(font);
        const bool wrapped = (oneLine > boxWidth && !oneLineBox) || hasBreak;
        if (!wrapped) {
            surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
        } else {
            TTF_SetFontWrappedAlign(font, wrappedAlign(align));
            surface =
                TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(std::max(1, boxWidth)));
        }
        if (!surface) break;
        // Wrapping breaks a word wider than the box in two ("Estadístic / as"): such a text
        // does not fit at this size.
        const bool fits =
            surface->w <= boxWidth && surface->h <= boxHeight && (!wrapped || widestWord(font, text) <= boxWidth);
        if (fits || size == smallest) break;
    }
    if (!surface) {
        if (!reported_) log_.warning("text: cannot draw '{}' ({})", text, TTF_GetError());
        reported_ = true;
        return {};
    }
    TextTexture result;
    result.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    result.width = surface->w;
    result.height = surface->h;
    result.pixelSize = size;
    SDL_FreeSurface(surface);
    if (result.texture) SDL_SetTextureBlendMode(result.texture, SDL_BLENDMODE_BLEND);
    return result;
}

}  // namespace engine
