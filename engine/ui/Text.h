#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

/// A line (or a few wrapped lines) of text drawn inside its object's rectangle.
class Text : public Component {
public:
    std::string text;
    float fontSize = 36;
    Color color = Color::rgb(40, 40, 60);
    TextAlign align = TextAlign::Center;
    bool bold = false;
};

}  // namespace engine
