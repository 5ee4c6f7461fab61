#pragma once
// Where the tiles of a board lie on the 720 x 1280 screen, from the board's own template laid
// out by its grid as the game places it under the scene's canvas: what a test that presses
// tiles by their pixels, or reads them from a screenshot, aims at.

#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace testsupport {

/// The screen rectangle of each tile of the board template `gridName` ("Grid4X3"), in tile
/// order; none when there is no such template.
std::vector<engine::Rect> tileRects(const std::string& gridName);

}  // namespace testsupport
