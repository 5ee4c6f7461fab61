#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace scenes {

/// The win pop-up's row of three stars: each time it shows, as many are lit as the board
/// just earned (the board's `str1`).
class WinStars : public engine::Component {
public:
    /// The lit face of each star, in order; hidden for the stars not earned.
    std::vector<engine::Handle<engine::GameObject>> lit;

protected:
    void onEnable() override;
};

}  // namespace scenes
