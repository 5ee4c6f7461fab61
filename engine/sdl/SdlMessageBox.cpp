#include "engine/sdl/SdlMessageBox.h"

#include <SDL.h>

namespace engine {

void showErrorMessageBox(const std::string& title, const std::string& text) {
    // Fails by itself (and returns at once) where no video driver can show a window.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace engine
