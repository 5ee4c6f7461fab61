#include "board/TwoPlayerTurns.h"

std::string TwoPlayerTurns::turnLine() const { return "Player " + std::to_string(turn_) + "'s turn"; }

std::string TwoPlayerTurns::scoreLine() const {
    return "Player 1: " + std::to_string(scores_[0]) + "   Player 2: " + std::to_string(scores_[1]);
}

std::string TwoPlayerTurns::outcome() const {
    if (scores_[0] == scores_[1]) return "Draw";
    return scores_[0] > scores_[1] ? "Player 1 wins" : "Player 2 wins";
}
