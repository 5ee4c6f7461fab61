#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"

/// The level clock, on the object of the clock text. "TimeChallenge" counts down from the
/// board's full time, drains the time bar and loses the level at zero; "NoTimeLimit"
/// counts the elapsed time up; "LimitedTries" does not count. The board starts it with
/// the first press and stops it with a win; the pause stops it directly, and the next
/// press goes on from the time it showed.
class Timer : public engine::Component {
public:
    /// Time left ("TimeChallenge") or elapsed ("NoTimeLimit"), in seconds.
    float timer = 0;
    bool startTimer = false;
    engine::Handle<engine::GameObject> TimeBar;
    engine::Handle<engine::GameObject> gridHandler;
    /// The full time: the bar shows timer / actualTime.
    float actualTime = 0;

    /// Start (true) or stop (false) the clock for the board `grid` with the bar `timeBar`.
    /// In "TimeChallenge" the clock is set to `seconds`, so a win shows the full time again.
    bool SetFlag(bool timeFlag, engine::GameObject* timeBar, engine::GameObject* grid, float seconds);
    /// Whether a board has started this clock; a pause only stops it.
    bool wasStarted() const { return wasStarted_; }
    /// Start a stopped clock again from the time it shows.
    void Resume() { startTimer = true; }
    /// Loses the level once a running countdown has reached zero.
    void CheckTimeLeft();

    /// "MM:SS" for a clock value; below zero reads as 00:00.
    static std::string format(float seconds);

protected:
    void start() override;
    void update() override;

private:
    bool wasStarted_ = false;
};
