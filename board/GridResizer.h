#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

/// Keeps a grid's cells square: every frame the cells of `Container`'s grid layout become
/// w / divideBy on a side, w being the container's width.
class GridResizer : public engine::Component {
public:
    engine::Handle<engine::GameObject> Container;
    int divideBy = 1;

protected:
    void update() override;
};
