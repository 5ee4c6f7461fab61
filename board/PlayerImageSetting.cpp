#include "board/PlayerImageSetting.h"

#include "state/Globals.h"

void PlayerImageSetting::start() {
    auto show = [this](const std::shared_ptr<engine::Picture>& player, const std::shared_ptr<engine::Picture>& logo) {
        if (playerImage) playerImage->picture = player;
        if (screenlogo) screenlogo->picture = logo;
    };
    if (Globals::gameMode == "TimeChallenge") {
        show(timePlayer, timeLogo);
    } else if (Globals::gameMode == "LimitedTries") {
        show(movesPlayer, moveLogo);
    }
}
