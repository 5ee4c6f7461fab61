#pragma once
#include "engine/Component.h"

namespace scenes {

/// On the burst of a matched pair: it pops from small to the tile's size while the pair is
/// still face up, then fades out as the pair vanishes, so the sparkle shows for the match
/// and leaves nothing behind. With motion reduced it does not grow, only fades. The burst
/// object itself stays until the next press removes it; once faded it is invisible and
/// lets presses through.
class TileBurst : public engine::Component {
public:
    /// Seconds of game time to grow, to stay whole, and to fade.
    static constexpr float kGrow = 0.1f;
    static constexpr float kHold = 0.15f;
    static constexpr float kFade = 0.2f;

protected:
    void update() override;

private:
    float age_ = 0;
};

}  // namespace scenes
