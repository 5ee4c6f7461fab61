#pragma once
#include <memory>

namespace engine {
class Picture;
}

/// A tile face for picture `number` (1 and up) when its cached file is missing or does not
/// decode: the number in large digits on a colour of its own, so that no two fallback
/// faces look alike and none looks like a blank. A new picture with its own identity.
std::shared_ptr<engine::Picture> makeFallbackFace(int number);
