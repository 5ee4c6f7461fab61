#pragma once
// The ten boards, one per level. Rows and columns are the grid's own: the longer side
// runs down the portrait screen. The sizes and budgets come from the rules' table of levels
// (platform/play/Levels.h), where the way the budgets were measured is told.

#include <array>
#include <string_view>

namespace scenes {

struct BoardTemplate {
    const char* gridName;
    int rows;
    int columns;
    int noOfMoves;     ///< presses allowed in "LimitedTries"; even, since a pair takes two
    float timerValue;  ///< seconds of a "TimeChallenge" countdown
    float hintTime;    ///< seconds a hint shows every face

    int tiles() const { return rows * columns; }
    int pairs() const { return tiles() / 2; }
};

/// Level 1 first.
const std::array<BoardTemplate, 10>& boardTemplates();
/// The board of a level, 1-10; nullptr outside.
const BoardTemplate* boardForLevel(int level);
/// The board of that grid name, letter case ignored; nullptr when there is none.
const BoardTemplate* boardNamed(std::string_view gridName);
/// Paint the boards' own pictures (the tiles' back, the match burst) if not yet done this run.
/// Any thread.
void paintBoardPictures();

}  // namespace scenes
