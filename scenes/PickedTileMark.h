#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

class Tile;

namespace scenes {

/// On a tile: while the player's own pick is face up, a dark frame and a tick badge over its
/// face, so a picked tile is told from one that a hint shows for a moment by shape, not only
/// by a paler edge. A matched pair, gone transparent, shows no mark.
class PickedTileMark : public engine::Component {
public:
    engine::Handle<Tile> tile;
    engine::Handle<engine::GameObject> face;
    engine::Handle<engine::GameObject> mark;

protected:
    void update() override;
};

}  // namespace scenes
