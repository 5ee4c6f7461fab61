#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/Text.h"

namespace scenes {

/// A short note that comes up over the screen and goes by itself ("Shared"). Its object is
/// hidden between notes; a new note replaces the one shown and starts its time afresh.
class Toast : public engine::Component {
public:
    /// Seconds of game time a note stays up.
    static constexpr double kShownSeconds = 1.6;
    engine::Handle<engine::Text> message;

    void show(const std::string& text);

private:
    engine::Routine hideLater();
};

}  // namespace scenes
