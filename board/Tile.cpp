#include "board/Tile.h"

#include "board/GridHandller.h"
#include "engine/Engine.h"

void Tile::start() { board(); }

GridHandller* Tile::board() {
    // A press can reach a tile in the frame before its start, so the board is also looked up here.
    if (!_gridHandler) {
        engine::GameObject* parent = gameObject().parent();
        _gridHandler = parent ? parent->getComponent<GridHandller>() : nullptr;
    }
    return _gridHandler.get();
}

void Tile::ImgTexture(std::shared_ptr<engine::Picture> picture) {
    if (_rawImage) _rawImage->picture = std::move(picture);
}

void Tile::fillGridWithImage() {
    if (_btn) _btn->pressable = false;
}

void Tile::OnButtonClick(engine::GameObject& tile) {
    GridHandller* grid = board();
    if (!grid) {
        engine().log().warning("tile '{}' has no board to take its press", tile.name());
        return;
    }
    grid->MatchTiles(tile);
}
