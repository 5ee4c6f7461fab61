/*
 * Chooses the character picture and logo once, at start, from the current game mode.
 */
#include "board/PlayerImageSetting.h"

#include "state/GameMode.h"

void PlayerImageSetting::start() {
    auto show = [this](const std::shared_ptr<engine::Picture>& player, const std::shared_ptr<engine::Picture>& logo) {
        if (playerImage) playerImage->picture = player;
        if (screenlogo) screenlogo->picture = logo;
    };
    // Modes are told apart by address, so a copy of one would match neither branch.
    const GameMode* mode = currentGameMode();
    if (mode == &GameMode::TimeChallenge) {
        show(timePlayer, timeLogo);
    } else if (mode == &GameMode::LimitedTries) {
        show(movesPlayer, moveLogo);
    }
}
