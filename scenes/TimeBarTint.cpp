/*
 * Recolours the image on its own object from fillAmount at every update; the comparisons are
 * strict, so exactly 0.5 is already amber.
 */
#include "scenes/TimeBarTint.h"

#include "engine/GameObject.h"
#include "engine/ui/Image.h"

namespace scenes {

void TimeBarTint::update() {
    auto* bar = gameObject().getComponent<engine::Image>();
    if (!bar) return;
    const float left = bar->fillAmount;
    bar->color = left > 0.5f   ? engine::Color::rgb(96, 196, 140)
                 : left > 0.2f ? engine::Color::rgb(255, 178, 64)
                               : engine::Color::rgb(236, 84, 72);
}

}  // namespace scenes
