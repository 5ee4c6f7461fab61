#include "engine/sdl/SdlFonts.h"

#include <algorithm>
#include <system_error>

#include "engine/Log.h"

namespace engine {

namespace {

// Debian's fonts-comfortaa and fonts-dejavu-core; the folder search finds Comfortaa where
// another system keeps it elsewhere under the shared fonts folder.
constexpr std::size_t kMostOpen = 48;
const std::filesystem::path kFontsFolder = "/usr/share/fonts";
const std::filesystem::path kDejaVuRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::filesystem::path findFontFile(const std::string& fileName) {
    const std::filesystem::path usual = kFontsFolder / "truetype/comfortaa" / fileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(usual, ec)) return usual;
    for (auto it = std::filesystem::recursive_directory_iterator(
             kFontsFolder, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == fileName) return it->path();
    }
    return {};
}

bool isFontFile(const std::filesystem::path& file) {
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

}  // namespace

SdlFonts::SdlFonts(Log& log) : log_(log) {
    if (TTF_Init() != 0) {
        log_.error("text: SDL_ttf did not start ({}); no text will be drawn", TTF_GetError());
        reported_ = true;
        return;
    }
    ready_ = true;
    regular_ = findFontFile("Comfortaa-Regular.ttf");
    bold_ = findFontFile("Comfortaa-Bold.ttf");
    if (!isFontFile(regular_)) {
        regular_ = kDejaVuRegular;
        bold_ = kDejaVuBold;
        log_.info("text: Comfortaa is not installed; drawing text with DejaVu Sans");
    }
    if (!isFontFile(bold_)) bold_.clear();
}

SdlFonts::~SdlFonts() {
    for (auto& [key, font] : open_) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

TTF_Font* SdlFonts::font(int pixelSize, bool bold) {
    if (!ready_) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 512);
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = open_.find(key); it != open_.end()) return it->second;

    // Text that shrinks to fit, or a window being resized, asks for many sizes; a font is
    // only needed while text is drawn, so start afresh rather than keep them all.
    if (open_.size() >= kMostOpen) {
        for (auto& [size, open] : open_) TTF_CloseFont(open);
        open_.clear();
    }
    // Without a bold file, the regular face drawn bold by SDL_ttf stands in.
    const bool boldFile = bold && !bold_.empty();
    TTF_Font* font = TTF_OpenFont((boldFile ? bold_ : regular_).c_str(), pixelSize);
    if (!font) {
        if (!reported_)
            log_.error("text: cannot open the font {} ({}); no text will be drawn", regular_.string(), TTF_GetError());
        reported_ = true;
        return nullptr;
    }
    if (bold && !boldFile) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    open_[key] = font;
    return font;
}

}  // namespace engine
