#pragma once
// Pictures the menu draws itself.

#include <memory>

#include "engine/Geometry.h"

namespace engine {
class Picture;
}

namespace scenes {

/// A five-pointed star of `fill` with a dark outline, so a lit star reads without colour.
std::shared_ptr<engine::Picture> starPicture(engine::Color fill);
/// A closed padlock, the sign of a level not yet open.
std::shared_ptr<engine::Picture> padlockPicture();
/// A round badge of `badge` colour with a white tick and a dark rim: something owned or chosen.
std::shared_ptr<engine::Picture> checkBadgePicture(engine::Color badge);

}  // namespace scenes
