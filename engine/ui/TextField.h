#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace engine {

class Engine;

/// A one-line box the player types into. At most one field of the scene holds the typing
/// focus; the window's typed text and Backspace go to it, as does the console's `type`.
/// Main thread only.
class TextField : public Component {
public:
    std::string text;
    /// Shown dimmed while the field is empty.
    std::string placeholder;
    /// The English placeholder it was translated from; translated anew on a language change.
    std::string placeholderSource;
    /// The most characters (not bytes) the field holds.
    std::size_t maxLength = 64;
    bool focused = false;

    /// Append what was typed, character by character, up to maxLength; control characters
    /// and broken UTF-8 are dropped. Main thread only.
    void appendText(std::string_view utf8);
    /// Remove the last whole character. Main thread only.
    void backspace();
    /// Give this field the typing focus, taking it from every other field. Main thread only.
    void focusIn();

    /// The field active in the scene that holds the typing focus; nullptr when none. Main thread only.
    static TextField* focusedIn(const Engine& engine);

protected:
    void onLanguageChange(const Catalog* previous) override;
};

}  // namespace engine
