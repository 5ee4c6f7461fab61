#pragma once
// The game's fonts at the pixel sizes the screen asks for: Comfortaa (rounded, friendly),
// or DejaVu Sans when Comfortaa does not ship. Both are assets of the game (Fonts/), read
// once through the asset reader and opened from memory, so no installed font is needed.
// Opening a font is slow, so the sizes in use stay open. Main thread only; needs SDL_ttf,
// which this class initialises and shuts down.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <SDL_ttf.h>

namespace engine {

class AssetReader;
class Log;

class SdlFonts {
public:
    /// Reads the font files from `assets` at once; `log` must outlive this object.
    SdlFonts(const AssetReader& assets, Log& log);
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    /// The font at `pixelSize`, bold or regular, owned by this object; nullptr (logged
    /// once) when no font could be opened. Valid until the next call.
    TTF_Font* font(int pixelSize, bool bold);
    /// The asset the regular face comes from ("Fonts/Comfortaa-Regular.ttf"); empty when
    /// no font ships.
    const std::string& regularName() const { return regularName_; }

private:
    Log& log_;
    bool ready_ = false;
    bool reported_ = false;
    std::string regularName_;
    // The font files' bytes: SDL_ttf reads from them for as long as a font is open.
    std::vector<std::uint8_t> regular_;
    std::vector<std::uint8_t> bold_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
};

}  // namespace engine
