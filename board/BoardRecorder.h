#pragma once
// What a board remembers of itself for its statistics and its replay: the deal, each press
// with its board time, and the board's own clock. The board time leaves out the time the
// board stood paused (its clock stopped after the first press), so that a replay, which
// has no pauses, presses each tile when the level clock reads what it read for the player.

#include <optional>
#include <vector>

#include "state/BoardPlan.h"
#include "state/FinishedBoard.h"

class BoardRecorder {
public:
    /// The plan this board was dealt from, when it was given one (the day's board, a replay).
    const std::optional<BoardPlan>& plan() const { return plan_; }
    void setPlan(std::optional<BoardPlan> plan) { plan_ = std::move(plan); }
    bool isReplay() const { return plan_ && plan_->replay; }
    bool isDaily() const { return plan_ && !plan_->dailyDate.empty(); }

    /// Per tile (by child index) the index of its picture in the list dealt from.
    void setDeal(std::vector<int> deal) { deal_ = std::move(deal); }
    const std::vector<int>& deal() const { return deal_; }

    /// One frame of the board: `seconds` of game time count unless the board is paused.
    void advance(double seconds, bool paused) {
        if (!paused) boardSeconds_ += seconds;
    }
    /// Seconds of board time so far; a press now is judged at this time.
    double boardSeconds() const { return boardSeconds_; }
    void press(int tile) { presses_.push_back({tile, boardSeconds_}); }
    const std::vector<BoardPress>& presses() const { return presses_; }

    /// The board as it ended; `stars` 0 for a loss. The budgets are those the board started with.
    FinishedBoard finish(bool won, int score, int stars, float timerValue, int noOfMoves) const;

private:
    std::optional<BoardPlan> plan_;
    std::vector<int> deal_;
    std::vector<BoardPress> presses_;
    double boardSeconds_ = 0;
};
