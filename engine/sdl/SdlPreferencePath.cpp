#include "engine/sdl/SdlPreferencePath.h"

#include <SDL.h>

namespace engine {

std::filesystem::path sdlPreferencePath(const std::string& organisation, const std::string& application) {
    char* folder = SDL_GetPrefPath(organisation.c_str(), application.c_str());
    if (!folder) return {};
    std::string text(folder);
    SDL_free(folder);
    // SDL ends the folder with a separator; the game joins names onto it.
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace engine
