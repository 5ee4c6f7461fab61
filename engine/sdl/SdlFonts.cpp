/*
 * Reads one font family's bytes at construction, then opens them at each size and weight asked
 * for, keeping the opened fonts in a map. The constructor must start SDL_ttf and set ready_ before
 * font() can return anything, and reported_ is shared by both so that only the first failure is
 * logged.
 */
#include "engine/sdl/SdlFonts.h"

#include <algorithm>

#include "engine/AssetReader.h"
#include "engine/Log.h"

namespace engine {

namespace {

constexpr std::size_t kMostOpen = 48;

struct Family {
    const char* regular;
    const char* bold;
};
constexpr Family kComfortaa{"Fonts/Comfortaa-Regular.ttf", "Fonts/Comfortaa-Bold.ttf"};
constexpr Family kDejaVu{"Fonts/DejaVuSans.ttf", "Fonts/DejaVuSans-Bold.ttf"};

}  // namespace

SdlFonts::SdlFonts(const AssetReader& assets, Log& log) : log_(log) {
    if (TTF_Init() != 0) {
        log_.error("text: SDL_ttf did not start ({}); no text will be drawn", TTF_GetError());
        reported_ = true;
        return;
    }
    ready_ = true;
    // The first family with a readable, non-empty regular face wins, and bold comes from that
    // family alone. If neither qualifies, regular_ stays empty and font() reports it.
    for (const Family* family : {&kComfortaa, &kDejaVu}) {
        if (!assets.exists(family->regular)) continue;
        auto regular = assets.read(family->regular);
        if (!regular || regular->empty()) continue;
        if (family != &kComfortaa) log_.info("text: Comfortaa does not ship; drawing text with DejaVu Sans");
        regularName_ = family->regular;
        regular_ = std::move(*regular);
        if (assets.exists(family->bold)) bold_ = assets.read(family->bold).value_or(std::vector<std::uint8_t>{});
        return;
    }
}

SdlFonts::~SdlFonts() {
    // Fonts must close before TTF_Quit, and before the byte vectors they read from are destroyed
    // after this body.
    for (auto& [key, font] : open_) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

TTF_Font* SdlFonts::font(int pixelSize, bool bold) {
    if (!ready_) return nullptr;
    // Clamping before the key is built lets sizes 2 and 4 share one entry.
    pixelSize = std::clamp(pixelSize, 4, 512);
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = open_.find(key); it != open_.end()) return it->second;

    // Text that shrinks to fit, or a window being resized, asks for many sizes; a font is
    // only needed while text is drawn, so start afresh rather than keep them all.
    if (open_.size() >= kMostOpen) {
        // With 48 fonts open, the next new size closes them all, so a pointer from an earlier call
        // dangles.
        for (auto& [size, open] : open_) TTF_CloseFont(open);
        open_.clear();
    }
    // Without a bold face, the regular face drawn bold by SDL_ttf stands in.
    const bool boldFace = bold && !bold_.empty();
    const std::vector<std::uint8_t>& bytes = boldFace ? bold_ : regular_;
    TTF_Font* font = nullptr;
    if (!bytes.empty()) {
        if (SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())))
            font = TTF_OpenFontRW(in, /*freesrc=*/1, pixelSize);
    }
    if (!font) {
        if (!reported_) {
            log_.error("text: cannot open the font {} ({}); no text will be drawn",
                       regularName_.empty() ? std::string("(none ships in Fonts/)") : regularName_,
                       bytes.empty() ? "no font data" : TTF_GetError());
        }
        // The failed size is not stored, so a later call tries again, silently.
        reported_ = true;
        return nullptr;
    }
    // The style belongs to this TTF_Font alone; the regular weight has its own entry.
    if (bold && !boldFace) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    open_[key] = font;
    return font;
}

}  // namespace engine
