#include "screens/ReplayBar.h"

#include "board/GridHandller.h"
#include "board/ReplayPlayer.h"
#include "engine/Engine.h"
#include "engine/English.h"

ReplayPlayer* ReplayBar::player() const { return engine().findComponent<ReplayPlayer>(); }

void ReplayBar::start() {
    for (const auto& object : replaced) {
        if (object) object->setActive(false);
    }
    showState();
}

void ReplayBar::update() {
    const ReplayPlayer* replay = player();
    const auto* board = replay ? replay->gameObject().getComponent<GridHandller>() : nullptr;
    // Over: the end card has the last word.
    if (!board || board->levelOver()) {
        gameObject().setActive(false);
        return;
    }
    showState();
}

void ReplayBar::togglePause() {
    if (ReplayPlayer* replay = player()) replay->setPaused(!replay->paused());
    showState();
}

void ReplayBar::chooseSpeed(std::size_t index) {
    ReplayPlayer* replay = player();
    if (replay && index < ReplayPlayer::kSpeeds.size()) replay->setSpeed(ReplayPlayer::kSpeeds[index]);
    showState();
}

void ReplayBar::showState() {
    const ReplayPlayer* replay = player();
    if (!replay) return;
    if (pauseLabel) {
        pauseLabel->source = replay->paused() ? engine::english("Play") : engine::english("Pause");
        pauseLabel->text = engine().translate(pauseLabel->source);
    }
    for (std::size_t i = 0; i < speedFaces.size(); ++i) {
        if (speedFaces[i]) speedFaces[i]->color = replay->speed() == ReplayPlayer::kSpeeds[i] ? litColor : unlitColor;
    }
}
