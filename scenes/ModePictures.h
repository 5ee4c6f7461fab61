#pragma once
// The three modes' own signs, drawn as shapes so that a mode reads at a glance without its
// name: a leaf for the relaxed mode with no clock, a clock for the countdown, footprints
// for the budget of moves. Each mode has a logo (the sign on a round badge) and a
// character (a small round mascot carrying the sign). Each call makes a new picture.

#include <memory>

namespace engine {
class Picture;
}

namespace scenes {

enum class ModeSign { Leaf, Clock, Footprints };

/// The mode's sign on a white badge ringed in the mode's colour.
std::shared_ptr<engine::Picture> modeLogo(ModeSign sign);
/// The mode's mascot: a round friend in the mode's colour wearing its sign.
std::shared_ptr<engine::Picture> modeCharacter(ModeSign sign);

}  // namespace scenes
