#pragma once
// The pictures a board deals from when the chosen set is not the animals of the picture
// cache: a shipped set read from the streaming assets, or the player's photos. And the
// name each dealt picture is spoken by.

#include <memory>
#include <string>
#include <vector>

#include "content/PictureSets.h"

namespace engine {
class Engine;
class Picture;
}  // namespace engine

using SetPictureList = std::vector<std::shared_ptr<engine::Picture>>;

/// The pictures of `set` (not the animals), entry k being picture k + 1. A shipped picture
/// that is missing or does not decode becomes a numbered face (logged); the photos are as
/// many as the folder gave, up to 32, and the board tops them up. Main thread; the photos
/// were usually read on a worker thread beforehand (prepareChosenPictures).
SetPictureList loadSetPictures(engine::Engine& engine, PictureSet set);

/// Remember the spoken names of the pictures about to be dealt, entry k being picture k + 1
/// of `set`; forgets those of the board before. Main thread.
void rememberSpokenNames(PictureSet set, const SetPictureList& pictures);
/// The name a tile's picture is spoken by: the set's name for it, "number N" for a numbered
/// stand-in face (those the board adds too), else the picture's own label. Main thread.
std::string spokenNameOf(const engine::Picture& picture);
/// The same name in the player's language; a photo's own name stays as the player wrote it.
/// Main thread.
std::string spokenNameIn(const engine::Engine& engine, const engine::Picture& picture);
