/*
 * Plays one board by its picture numbers. press() asks canPress() first, then goes by the size of
 * up_: two tiles are a missed pair to turn back, none means this press opens an attempt, and one
 * is compared with the pressed tile.
 */
#include "platform/play/BoardPlay.h"

#include <algorithm>
#include <climits>

namespace play {

namespace {

int addToScore(int score, int points) {
    const long long sum = static_cast<long long>(score) + points;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

int doubleScore(int score) { return score > INT_MAX / 2 ? INT_MAX : score * 2; }

}  // namespace

BoardPlay::BoardPlay(std::vector<int> faces) : faces_(std::move(faces)), matched_(faces_.size(), false) {}

bool BoardPlay::canPress(int tile) const {
    if (won() || tile < 0 || static_cast<std::size_t>(tile) >= faces_.size()) return false;
    // Both tiles of a missed pair are still in up_, so neither can be pressed until a press
    // elsewhere turns them back.
    return !matched_[static_cast<std::size_t>(tile)] && std::find(up_.begin(), up_.end(), tile) == up_.end();
}

PressOutcome BoardPlay::press(int tile) {
    PressOutcome outcome;
    if (!canPress(tile)) return outcome;
    ++presses_;
    if (up_.size() == 2) {
        // A missed pair was up: this press turns it back and opens the next attempt.
        outcome.turnedBack = {up_[0], up_[1]};
        up_.clear();
        streak_ = 0;
    }
    if (up_.empty()) {
        up_.push_back(tile);
        outcome.kind = PressOutcome::Kind::Opened;
        return outcome;
    }
    outcome.partner = up_.front();
    if (faces_[static_cast<std::size_t>(outcome.partner)] != faces_[static_cast<std::size_t>(tile)]) {
        up_.push_back(tile);
        outcome.kind = PressOutcome::Kind::Missed;
        return outcome;
    }
    matched_[static_cast<std::size_t>(outcome.partner)] = true;
    matched_[static_cast<std::size_t>(tile)] = true;
    up_.clear();
    ++streak_;
    ++pairsFound_;
    // Three matches in a row score 2, 4, 8. After a miss the next match adds 2, giving 10.
    score_ = streak_ < 2 ? addToScore(score_, 2) : doubleScore(score_);
    outcome.kind = PressOutcome::Kind::Matched;
    return outcome;
}

}  // namespace play
