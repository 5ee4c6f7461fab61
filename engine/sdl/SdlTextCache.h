#pragma once
// Text drawn once into a texture and kept while it is shown. A texture holds white text
// with its coverage in alpha, so one texture serves every colour and fade (the renderer
// modulates it). Text wider than its box wraps at word boundaries, unless the box holds one
// line only; text that still does not fit, or holds a word wider than the box (which
// wrapping would break in two), is drawn smaller, down to half its size (the renderer
// shrinks what is left over, so no text leaves its box). Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include <SDL.h>

#include "engine/ui/Text.h"

namespace engine {

class Log;
class SdlFonts;

struct TextTexture {
    SDL_Texture* texture = nullptr;  ///< owned by the cache
    int width = 0;                   ///< pixels
    int height = 0;
    int pixelSize = 0;  ///< the size the text was laid out at: the asked one, or smaller to fit
};

class SdlTextCache {
public:
    /// `renderer` and `fonts` must outlive the cache.
    SdlTextCache(SDL_Renderer* renderer, SdlFonts& fonts, Log& log);
    ~SdlTextCache();
    SdlTextCache(const SdlTextCache&) = delete;
    SdlTextCache& operator=(const SdlTextCache&) = delete;

    /// The texture for `text` at `pixelSize`, laid out for a box of boxWidth x boxHeight
    /// pixels; nullptr for empty text or when it cannot be drawn. Valid until the next
    /// sweep() or clear().
    const TextTexture* get(const std::string& text, int pixelSize, bool bold, TextAlign align, int boxWidth,
                           int boxHeight);
    /// Free the textures not asked for during the last few hundred frames; call once a frame.
    void sweep();
    void clear();

private:
    using Key = std::tuple<std::string, int, bool, int, int, int>;
    struct Entry {
        TextTexture texture;
        std::uint64_t lastUsed = 0;
    };
    TextTexture render(const std::string& text, int pixelSize, bool bold, TextAlign align, int boxWidth, int boxHeight);

    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    Log& log_;
    std::map<Key, Entry> entries_;
    std::uint64_t frame_ = 0;
    bool reported_ = false;
};

}  // namespace engine
