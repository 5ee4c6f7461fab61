#include "state/GameMode.h"

namespace {

template <class Modes, class Field>
const GameMode* modeWhere(const Modes& modes, Field field, std::string_view value) {
    for (const GameMode* mode : modes) {
        if (mode->*field == value) return mode;
    }
    return nullptr;
}

}  // namespace

const GameMode* gameModeNamed(std::string_view name) { return modeWhere(kPlayableModes, &GameMode::name, name); }

const GameMode* currentGameMode() { return gameModeNamed(Globals::gameMode); }

const GameMode* gameModeOfCarouselPicture(std::string_view pictureName) {
    // Only modes that keep records have a leaderboard, and so a carousel picture.
    return modeWhere(kGameModes, &GameMode::carouselPicture, pictureName);
}
