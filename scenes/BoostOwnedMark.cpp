/*
 * Repaints a shop offer when its owned flag changes, reading the flag on awake and again on each
 * update. The remembered state lets an unchanged frame return early, and a language change clears
 * captionShown_ so that the next update translates the caption again.
 */
#include "scenes/BoostOwnedMark.h"

#include "engine/Engine.h"
#include "engine/FillIn.h"

namespace scenes {

void BoostOwnedMark::follow() {
    auto* image = gameObject().getComponent<engine::Image>();
    // Kept once, before the first repaint, because afterwards the image may already hold
    // ownedColor.
    if (image && !colourKept_) {
        offerColor_ = image->color;
        colourKept_ = true;
    }
    const bool isOwned = owned && *owned;
    if (isOwned == shownOwned_ && captionShown_ && tick && tick->activeSelf() == isOwned) return;
    shownOwned_ = isOwned;
    captionShown_ = true;
    if (caption) {
        const std::string shown = engine().translate(offer);
        caption->text = isOwned ? engine::fillIn(engine().translate("Owned: {}"), {shown}) : shown;
    }
    if (tick) tick->setActive(isOwned);
    if (caption && tick) {
        // The caption moves right of the tick while it shows, so the two never overlap.
        const engine::Rect whole = gameObject().rect;
        const float left = isOwned ? tick->rect.x + tick->rect.w + 8 : 0;
        const float right = isOwned ? 24 : 0;
        caption->gameObject().rect = {left, 0, whole.w - left - right, whole.h};
    }
    if (image) image->color = isOwned ? ownedColor : offerColor_;
}

}  // namespace scenes
