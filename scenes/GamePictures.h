#pragma once
// Pictures the game scene draws itself: the background patterns, the face-down side of a
// tile and the burst of a matched pair. The modes' signs are in ModePictures.h. Each call
// makes a new picture.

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
/// The face-down side of a tile, a rounded square drawn stretched over the tile: a lattice
/// inside a light frame around a gold ring emblem, whose middle is kit::kTileBack.
std::shared_ptr<engine::Picture> tileBack();
/// The sparkle of a matched pair: a gold burst with a white glint, on transparency.
std::shared_ptr<engine::Picture> matchBurst();

}  // namespace scenes
