/*
 * Derives the mark from the tile's click flag, the face's visibility and the back's alpha on each
 * update.
 */
#include "scenes/PickedTileMark.h"

#include "board/Tile.h"
#include "engine/ui/Image.h"

namespace scenes {

void PickedTileMark::update() {
    if (!tile || !face || !mark) return;
    const auto* back = gameObject().getComponent<engine::Image>();
    // A tile without an Image counts as still on the board.
    const bool stillOnBoard = !back || back->color.a > 0;
    const bool picked = tile->isClicked && face->activeSelf() && stillOnBoard;
    if (mark->activeSelf() != picked) mark->setActive(picked);
}

}  // namespace scenes
