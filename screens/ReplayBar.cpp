/*
 * Keeps the replay's pause label and speed buttons in step with the ReplayPlayer. A press changes
 * the player first, and showState then draws what the player reports. update calls showState as
 * well, so a change made elsewhere also appears.
 */
#include "screens/ReplayBar.h"

#include "board/GridHandller.h"
#include "board/ReplayPlayer.h"
#include "engine/Engine.h"
#include "engine/English.h"

void ReplayBar::start() {
    // The board's ReplayPlayer shows the bar, so it is there by now.
    player_ = engine().findComponent<ReplayPlayer>();
    for (const auto& object : replaced) {
        if (object) object->setActive(false);
    }
    showState();
}

void ReplayBar::update() {
    const auto* board = player_ ? player_->gameObject().getComponent<GridHandller>() : nullptr;
    // Over: the end card has the last word.
    if (!board || board->levelOver()) {
        gameObject().setActive(false);
        return;
    }
    showState();
}

void ReplayBar::togglePause() {
    if (player_) player_->setPaused(!player_->paused());
    showState();
}

void ReplayBar::chooseSpeed(std::size_t index) {
    if (player_ && index < ReplayPlayer::kSpeeds.size()) player_->setSpeed(ReplayPlayer::kSpeeds[index]);
    showState();
}

void ReplayBar::showState() {
    const ReplayPlayer* replay = player_.get();
    // Redraws only when the pause or the speed differs from what was last shown.
    if (!replay || (replay->paused() == shownPaused_ && replay->speed() == shownSpeed_)) return;
    shownPaused_ = replay->paused();
    shownSpeed_ = replay->speed();
    if (pauseLabel) {
        // The label names what a press will do, so a paused replay shows "Play". `source` keeps
        // the English text and `text` its translation.
        pauseLabel->source = replay->paused() ? engine::english("Play") : engine::english("Pause");
        pauseLabel->text = engine().translate(pauseLabel->source);
    }
    for (std::size_t i = 0; i < speedFaces.size(); ++i) {
        // Faces and kSpeeds share an index, so speedFaces must follow that order and not be
        // longer.
        if (speedFaces[i]) speedFaces[i]->color = replay->speed() == ReplayPlayer::kSpeeds[i] ? litColor : unlitColor;
    }
}
