/*
 * Builds the finished record of a board from the global mode and level, the plan's date, the
 * recorded deal and presses, and the result the caller passes in.
 */
#include "board/BoardRecorder.h"

#include <ctime>

#include <fmt/format.h>

#include "state/Globals.h"

namespace {

std::string nowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace

FinishedBoard BoardRecorder::finish(bool won, int score, int stars, float timerValue, int noOfMoves) const {
    FinishedBoard board;
    board.mode = Globals::gameMode;
    board.level = Globals::levelNo;
    board.dailyDate = plan_ ? plan_->dailyDate : std::string();
    board.won = won;
    board.score = score;
    board.stars = won ? stars : 0;
    // Runs from first to last press: presses at 2.5 and 40.0 give 37.5, a single press 0.
    board.seconds = presses_.empty() ? 0.0 : presses_.back().seconds - presses_.front().seconds;
    board.deal = deal_;
    board.presses = presses_;
    board.timerValue = timerValue;
    board.noOfMoves = noOfMoves;
    board.finishedAt = nowUtc();
    return board;
}
