#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace engine {

class Picture;

enum class DrawMode { Simple, Tiled };

/// A picture or a plain colour filling its object's rectangle. `fillAmount` below 1 draws
/// only that share of it from the left (bars); `cornerRadius` rounds plain colours.
class Image : public Component {
public:
    std::shared_ptr<Picture> picture;
    Color color;
    float fillAmount = 1;
    DrawMode drawMode = DrawMode::Simple;
    float cornerRadius = 0;
};

}  // namespace engine
