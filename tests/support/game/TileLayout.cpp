#include "support/game/TileLayout.h"

#include "engine/KeyboardFocus.h"
#include "engine/ui/GridLayout.h"
#include "scenes/Scenes.h"
#include "support/game/HeadlessWorld.h"

namespace testsupport {

std::vector<engine::Rect> tileRects(const std::string& gridName) {
    HeadlessWorld world("layout", {.seed = 1});
    scenes::registerBoardTemplates(world.engine);
    // Under a hidden canvas the board is only laid out: nothing of it starts.
    engine::GameObject& canvas = world.engine.createObject("Canvas");
    canvas.setActive(false);
    auto board = world.engine.instantiate("Prefabs/Grid/" + gridName, &canvas);
    std::vector<engine::Rect> rects;
    if (!board) return rects;
    board->getComponent<engine::GridLayout>()->arrange();
    for (std::size_t i = 0; i < board->childCount(); ++i) rects.push_back(engine::screenRectOf(*board->child(i)));
    return rects;
}

}  // namespace testsupport
