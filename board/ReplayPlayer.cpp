#include "board/ReplayPlayer.h"

#include <algorithm>

#include "board/GridHandller.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"

void ReplayPlayer::start() {
    GridHandller* board = gameObject().getComponent<GridHandller>();
    if (!board || !board->recorder().isReplay()) return;
    board_ = board;
    presses_ = board->recorder().plan()->presses;
    applyTimeScale();
    // The screen's controls for it, hidden on every other board.
    for (engine::GameObject* bar : engine().findAllByPath("ReplayBar", false)) bar->setActive(true);
}

void ReplayPlayer::update() {
    if (!board_ || broken_) return;
    if (board_->levelOver()) {
        // The end cards come at the normal pace, whatever the replay's speed was.
        restoreTimeScale();
        return;
    }
    // The board has counted this frame; a press due by now is made now. A press recorded
    // in the same frame as the one before it is made in the same frame too.
    while (next_ < presses_.size() && board_->recorder().boardSeconds() >= presses_[next_].seconds - 1e-9) {
        const BoardPress& press = presses_[next_];
        engine::GameObject& tiles = board_->gameObject();
        engine::GameObject* tile = press.tile >= 0 && static_cast<std::size_t>(press.tile) < tiles.childCount()
                                       ? tiles.child(static_cast<std::size_t>(press.tile))
                                       : nullptr;
        auto* button = tile ? tile->getComponent<engine::Button>() : nullptr;
        if (!button || !button->pressable) {
            engine().log().error("replay: press {} of {} is on tile {}, which cannot take it; the replay stops there",
                                 next_ + 1, presses_.size(), press.tile);
            broken_ = true;
            restoreTimeScale();
            return;
        }
        ++next_;
        board_->PlayRecordedPress(*tile);
        if (board_->levelOver()) return;
    }
}

void ReplayPlayer::onDisable() { restoreTimeScale(); }

void ReplayPlayer::setPaused(bool paused) {
    if (!board_) return;
    paused_ = paused;
    applyTimeScale();
}

void ReplayPlayer::setSpeed(float speed) {
    if (std::find(kSpeeds.begin(), kSpeeds.end(), speed) == kSpeeds.end()) {
        engine().log().warning("replay: speed {} is not one of 1, 2 and 4; kept at {}", speed, speed_);
        return;
    }
    if (!board_) return;
    speed_ = speed;
    applyTimeScale();
}

void ReplayPlayer::applyTimeScale() {
    if (board_->levelOver()) return;
    scaling_ = true;
    engine().setTimeScale(paused_ ? 0.0f : speed_);
}

// The time scale belongs to the whole engine: it goes back to 1 as soon as the replay no
// longer needs it, and when the board goes (the next scene plays at the normal pace).
void ReplayPlayer::restoreTimeScale() {
    if (!scaling_) return;
    scaling_ = false;
    engine().setTimeScale(1);
}
