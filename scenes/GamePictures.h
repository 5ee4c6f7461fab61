#pragma once
// Pictures the game scene draws itself: the background patterns, the mode characters and
// logos. Plain shapes for now; each call makes a new picture.

#include <memory>

#include "engine/Geometry.h"

namespace engine {
class Picture;
}

namespace scenes {

/// A square of soft dots on `base`, made to be drawn tiled.
std::shared_ptr<engine::Picture> dotPattern(engine::Color base, engine::Color dot);
/// A top-to-bottom blend from `top` to `bottom`, made to be stretched over the screen.
std::shared_ptr<engine::Picture> verticalGradient(engine::Color top, engine::Color bottom);
/// A round badge: a disc of `fill` with a ring of `ring` and a smaller disc of `ring` inside.
std::shared_ptr<engine::Picture> badge(engine::Color fill, engine::Color ring);

}  // namespace scenes
