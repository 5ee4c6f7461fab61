#pragma once
#include "engine/Component.h"
#include "engine/Geometry.h"

namespace engine {

/// Lays its object's children out in rows of equal cells, centred in the object's
/// rectangle; a last row that is not full is centred too. `columns` fixes the number of
/// columns; 0 fits as many as the width allows.
class GridLayout : public Component {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{8, 8};
    int columns = 0;

    /// Place the children now (the engine does it every frame before drawing).
    void arrange();
};

}  // namespace engine
