#include "board/Timer.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "board/GridHandller.h"
#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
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
    wasStarted_ = wasStarted_ || timeFlag;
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
    // The clock keeps running, so this runs again on every later frame; the board counts
    // only the first loss.
    auto* grid = gridHandler ? gridHandler->getComponent<GridHandller>() : nullptr;
    if (!grid) {
        engine().log().error("the countdown ran out with no board to lose; the clock stops");
        startTimer = false;
        return;
    }
    grid->LoseLevel(LossReason::TimeUp);
}
