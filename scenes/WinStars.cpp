#include "scenes/WinStars.h"

#include "board/GridHandller.h"
#include "engine/Engine.h"

namespace scenes {

void WinStars::onEnable() {
    // The board is hidden by the time the pop-up shows, so look among hidden objects too.
    const GridHandller* board = nullptr;
    engine().visitAll([&](engine::GameObject& object) {
        board = object.getComponent<GridHandller>();
        return board == nullptr;
    });
    const int stars = board ? board->str1 : 0;
    for (std::size_t i = 0; i < lit.size(); ++i) {
        if (lit[i]) lit[i]->setActive(static_cast<int>(i) < stars);
    }
}

}  // namespace scenes
