#pragma once
// The game's fonts at the pixel sizes the screen asks for: Comfortaa (rounded, friendly)
// when it is installed, DejaVu Sans otherwise. Opening a font is slow, so the sizes in use
// stay open. Main thread only; needs SDL_ttf, which this class initialises and shuts down.

#include <filesystem>
#include <map>
#include <utility>

#include <SDL_ttf.h>

namespace engine {

class Log;

class SdlFonts {
public:
    explicit SdlFonts(Log& log);
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    /// The font at `pixelSize`, bold or regular, owned by this object; nullptr (logged
    /// once) when no font file could be opened. Valid until the next call.
    TTF_Font* font(int pixelSize, bool bold);

private:
    Log& log_;
    bool ready_ = false;
    bool reported_ = false;
    std::filesystem::path regular_;
    std::filesystem::path bold_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
};

}  // namespace engine
