#pragma once
#include <array>
#include <string>

namespace engine {
class Engine;
}

/// Two players taking turns at one board: a match scores the player a point and keeps the
/// turn, a miss passes it. Players are numbered 1 and 2; player 1 starts.
class TwoPlayerTurns {
public:
    /// The player whose turn it is: 1 or 2.
    int turn() const { return turn_; }
    /// Pairs found so far by `player` (1 or 2); 0 for any other number.
    int score(int player) const { return player == 1 || player == 2 ? scores_[player - 1] : 0; }

    /// The player whose turn it is found a pair and plays on.
    void matched() { ++scores_[turn_ - 1]; }
    /// The player whose turn it is missed: the other one plays.
    void missed() { turn_ = turn_ == 1 ? 2 : 1; }

    /// "Player 1's turn", for the header, in the player's language.
    std::string turnLine(const engine::Engine& engine) const;
    /// "Player 1: 2   Player 2: 1", for the header and the end card.
    std::string scoreLine(const engine::Engine& engine) const;
    /// "Player 1 wins", "Player 2 wins" or "Draw", for the end card.
    std::string outcome(const engine::Engine& engine) const;

private:
    int turn_ = 1;
    std::array<int, 2> scores_{0, 0};
};
