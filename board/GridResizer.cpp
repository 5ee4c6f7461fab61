/*
 * Sizes the cells from the container's current width each frame: 400 wide with divideBy 4 gives
 * 100.
 */
#include "board/GridResizer.h"

#include "engine/ui/GridLayout.h"

void GridResizer::update() {
    if (!Container || divideBy <= 0) return;
    auto* grid = Container->getComponent<engine::GridLayout>();
    if (!grid) return;
    const float side = Container->rect.w / static_cast<float>(divideBy);
    grid->cellSize = {side, side};
}
