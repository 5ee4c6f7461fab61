#include "state/GameMode.h"

namespace {

template <class Field>
const GameMode* modeWhere(Field field, std::string_view value) {
    for (const GameMode* mode : kGameModes) {
        if (mode->*field == value) return mode;
    }
    return nullptr;
}

}  // namespace

const GameMode* gameModeNamed(std::string_view name) { return modeWhere(&GameMode::name, name); }

const GameMode* currentGameMode() { return gameModeNamed(Globals::gameMode); }

const GameMode* gameModeOfCarouselPicture(std::string_view pictureName) {
    return modeWhere(&GameMode::carouselPicture, pictureName);
}
