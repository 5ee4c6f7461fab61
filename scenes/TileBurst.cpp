#include "scenes/TileBurst.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "state/ReduceMotion.h"

namespace scenes {

void TileBurst::update() {
    auto* image = gameObject().getComponent<engine::Image>();
    engine::GameObject* tile = gameObject().parent();
    if (!image || !tile || age_ > kHold + kFade) return;
    age_ += engine().time().deltaTime;

    // Grows with an ease-out and never past the tile, so it covers no neighbour; with
    // motion reduced it is whole from the start and only fades.
    const float grown = ReduceMotion::isOn(engine()) ? 1.0f : std::clamp(age_ / kGrow, 0.0f, 1.0f);
    const float scale = 0.4f + 0.6f * (1 - (1 - grown) * (1 - grown));
    const float w = tile->rect.w * scale, h = tile->rect.h * scale;
    gameObject().rect = {(tile->rect.w - w) / 2, (tile->rect.h - h) / 2, w, h};
    image->color.a = 1 - std::clamp((age_ - kHold) / kFade, 0.0f, 1.0f);
}

}  // namespace scenes
