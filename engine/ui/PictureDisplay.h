#pragma once
#include <memory>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace engine {

class Picture;

/// Shows a picture as it is (tile faces, profile pictures), tinted by `color`.
class PictureDisplay : public Component {
public:
    std::shared_ptr<Picture> picture;
    Color color;
};

}  // namespace engine
