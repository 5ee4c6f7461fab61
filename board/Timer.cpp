#include "board/Timer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "board/GridHandller.h"
#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "screens/UIHandller.h"
#include "services/AdManager.h"
#include "state/GameMode.h"
#include "state/Globals.h"

namespace {
// A countdown that has come this close to zero is over.
constexpr float kTimeUp = 0.01f;
}  // namespace

void Timer::start() {
    if (currentGameMode() == &GameMode::NoTimeLimit) timer = 0;
}

bool Timer::SetFlag(bool timeFlag, engine::GameObject* timeBar, engine::GameObject* grid, float seconds) {
    if (currentGameMode() == &GameMode::TimeChallenge) timer = seconds;
    actualTime = seconds;
    TimeBar = timeBar;
    gridHandler = grid;
    startTimer = timeFlag;
    return timeFlag;
}

void Timer::update() {
    CheckTimeLeft();
    if (startTimer) {
        const float frame = engine().time().deltaTime;
        const GameMode* mode = currentGameMode();
        if (mode == &GameMode::NoTimeLimit) {
            timer += frame;
        } else if (mode == &GameMode::TimeChallenge && timer >= kTimeUp) {
            timer -= frame;
            engine::GameObject* base = TimeBar ? TimeBar->findChild("Base") : nullptr;
            if (auto* fill = base ? base->getComponent<engine::Image>() : nullptr) {
                fill->fillAmount = actualTime > 0 ? std::clamp(timer / actualTime, 0.0f, 1.0f) : 0.0f;
            }
        }
    }
    if (auto* text = gameObject().getComponent<engine::Text>()) text->text = format(timer);
}

std::string Timer::format(float seconds) {
    if (!(seconds > 0)) return "00:00";
    // Whole seconds are cut, not rounded, so the display never reads 60; the small
    // allowance keeps a clock that sums 1/60 s frames from showing 58 at 59.
    const auto whole = static_cast<long long>(std::floor(static_cast<double>(seconds) + 1e-3));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

void Timer::CheckTimeLeft() {
    if (currentGameMode() != &GameMode::TimeChallenge || !startTimer || timer > kTimeUp) return;
    // Every step leaves the screen as it is when repeated, and the clock keeps running, so
    // this runs again on every later frame without further effect.
    if (gridHandler) {
        gridHandler->setActive(false);
        if (auto* grid = gridHandler->getComponent<GridHandller>()) Globals::levelScore = grid->tries;
    }
    engine::GameObject* uiObject = engine().find("UIHandler");
    UIHandller* ui = uiObject ? uiObject->getComponent<UIHandller>() : nullptr;
    if (ui && ui->LoosePopUp) ui->LoosePopUp->setActive(true);
    if (engine::GameObject* ads = engine().find("ADManager")) {
        if (auto* ad = ads->getComponent<AdManager>()) ad->HideAd();
    }
    if (ui && ui->Header) ui->Header->setActive(false);
    if (TimeBar) TimeBar->setActive(false);
}
