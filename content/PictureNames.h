#pragma once
// What a tile's picture is called when the spoken game says it: each shipped picture has the
// name of what it shows ("elephant" for 1.png), a numbered stand-in face is "face 7", and a
// picture of any other file is said by its file name without the extension.

#include <string>

namespace engine {
class Picture;
}

/// The picture's name as the spoken game says it; never empty.
std::string spokenNameOf(const engine::Picture& picture);
