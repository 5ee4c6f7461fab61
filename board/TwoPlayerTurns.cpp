/*
 * Builds the turn, score and result texts by translating a sentence that still has its {} gaps and
 * only then filling in the numbers, so translations are looked up by fixed keys.
 */
#include "board/TwoPlayerTurns.h"

#include "engine/Engine.h"
#include "engine/FillIn.h"

std::string TwoPlayerTurns::turnLine(const engine::Engine& engine) const {
    return engine::fillIn(engine.translate("Player {}'s turn"), {std::to_string(turn_)});
}

std::string TwoPlayerTurns::scoreLine(const engine::Engine& engine) const {
    return engine::fillIn(engine.translate("Player 1: {}   Player 2: {}"),
                          {std::to_string(scores_[0]), std::to_string(scores_[1])});
}

std::string TwoPlayerTurns::outcome(const engine::Engine& engine) const {
    // Equal scores leave first, so the next line has a strict winner; 0 to 0 is a draw too.
    if (scores_[0] == scores_[1]) return engine.translate("Draw");
    return scores_[0] > scores_[1] ? engine.translate("Player 1 wins") : engine.translate("Player 2 wins");
}
