/*
 * Computes a centred grid from the object's current size and child count, then overwrites every
 * child's rectangle in child order, row by row. Positions are relative to the object's own corner,
 * and a grid larger than the object spills over equally on opposite sides.
 */
#include "engine/ui/GridLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace engine {

void GridLayout::arrange() {
    GameObject& self = gameObject();
    const std::size_t count = self.childCount();
    if (count == 0 || cellSize.x <= 0 || cellSize.y <= 0) return;

    int cols = columns;
    if (cols <= 0) {
        // The last cell needs no gap after it, hence the extra spacing on the width: 320 wide with
        // cells of 100 and gaps of 8 gives 328 / 108, so 3 columns.
        cols = static_cast<int>(std::floor((self.rect.w + spacing.x) / (cellSize.x + spacing.x)));
    }
    cols = std::clamp(cols, 1, static_cast<int>(count));
    const int rows = static_cast<int>((count + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));

    const float width = static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x;
    const float height = static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
    const float left = (self.rect.w - width) / 2;
    const float top = (self.rect.h - height) / 2;
    // A last row that is not full sits in the middle, under the rows above it, not at their left.
    const std::size_t lastRowCount = count - static_cast<std::size_t>(rows - 1) * static_cast<std::size_t>(cols);
    // Half the width of the missing cells: 5 children in 3 columns leave one free, a shift of 54.
    const float lastRowShift =
        static_cast<float>(static_cast<std::size_t>(cols) - lastRowCount) * (cellSize.x + spacing.x) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const int col = static_cast<int>(i % static_cast<std::size_t>(cols));
        const int row = static_cast<int>(i / static_cast<std::size_t>(cols));
        const float shift = row == rows - 1 ? lastRowShift : 0;
        GameObject* child = self.child(i);
        child->rect = {left + shift + static_cast<float>(col) * (cellSize.x + spacing.x),
                       top + static_cast<float>(row) * (cellSize.y + spacing.y), cellSize.x, cellSize.y};
    }
}

}  // namespace engine
