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
    /// The English text `text` was translated from (empty for a text made in code, such as
    /// a score). When the language changes the engine translates it anew, unless something
    /// has put another text in `text` since.
    std::string source;
    float fontSize = 36;
    Color color = Color::rgb(40, 40, 60);
    TextAlign align = TextAlign::Center;
    bool bold = false;

protected:
    void onLanguageChange(const Catalog* previous) override;
};

}  // namespace engine
