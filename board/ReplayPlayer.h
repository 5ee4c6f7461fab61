#pragma once
// Plays a replay's presses on its board. Each press is made in the frame whose board time
// first reaches the recorded time, right after the board has counted that frame (this
// component sits after the board's on the same object), so that a headless replay at
// 1/60 s frames presses at exactly the recorded times. Pausing and the faster speeds act on
// the engine's time scale: the clock, the flips and the board time keep one pace, and the
// end cards come at the normal pace again.
//
// On a board that is not a replay it does nothing.

#include <array>
#include <cstddef>
#include <vector>

#include "engine/Component.h"
#include "state/FinishedBoard.h"

class GridHandller;

class ReplayPlayer : public engine::Component {
public:
    static constexpr std::array<float, 3> kSpeeds = {1, 2, 4};

    /// The board plays a replay (known once the board has dealt).
    bool playing() const { return board_ != nullptr; }
    bool paused() const { return paused_; }
    float speed() const { return speed_; }
    /// Presses made so far, and of the recording.
    std::size_t pressesMade() const { return next_; }
    std::size_t pressesRecorded() const { return presses_.size(); }
    /// The recording stopped fitting the board (a press on a tile that cannot take one).
    bool broken() const { return broken_; }

    void setPaused(bool paused);
    /// One of kSpeeds; another value is refused with a log line.
    void setSpeed(float speed);

protected:
    void start() override;
    void update() override;
    void onDisable() override;

private:
    void applyTimeScale();
    void restoreTimeScale();

    GridHandller* board_ = nullptr;
    std::vector<BoardPress> presses_;
    std::size_t next_ = 0;
    bool paused_ = false;
    bool broken_ = false;
    bool scaling_ = false;
    float speed_ = 1;
};
