#pragma once
// The rules of one board, apart from anything drawn: tiles are pressed one at a time; two
// face-up tiles of one picture are a match and leave the board; two of different pictures
// are a miss and stay up until the next press turns them back, which also ends the streak.
// A match scores 2, or doubles the score when it follows another match in the same streak;
// the score stops at the largest int rather than wrap around. The board is won once every
// tile is matched. The game's board, its replays and the server judge presses with this.

#include <array>
#include <cstddef>
#include <vector>

namespace play {

struct PressOutcome {
    enum class Kind {
        Refused,  ///< the tile cannot take a press now (face up, matched, not on the board, board won)
        Opened,   ///< the first tile of an attempt
        Missed,   ///< the second tile of an attempt, another picture than the first
        Matched,  ///< the second tile of an attempt, the first one's picture
    };
    Kind kind = Kind::Refused;
    /// The missed pair this press turned back before it opened its attempt (-1 when none).
    std::array<int, 2> turnedBack{-1, -1};
    /// The first tile of the attempt this press ended (Missed, Matched; -1 otherwise).
    int partner = -1;
};

class BoardPlay {
public:
    /// Per tile the picture it shows: tiles of one number match.
    explicit BoardPlay(std::vector<int> faces);

    PressOutcome press(int tile);
    /// Whether `tile` can take a press now.
    bool canPress(int tile) const;

    int score() const { return score_; }
    int pairsFound() const { return pairsFound_; }
    int pairs() const { return static_cast<int>(faces_.size() / 2); }
    /// Presses taken so far (refused ones are not counted).
    int presses() const { return presses_; }
    bool won() const { return !faces_.empty() && pairsFound_ == pairs(); }

private:
    std::vector<int> faces_;
    std::vector<bool> matched_;
    std::vector<int> up_;  // face-up tiles not matched, in press order: none, one, or a missed two
    int streak_ = 0;
    int score_ = 0;
    int pairsFound_ = 0;
    int presses_ = 0;
};

}  // namespace play
