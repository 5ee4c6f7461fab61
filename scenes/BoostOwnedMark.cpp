#include "scenes/BoostOwnedMark.h"

namespace scenes {

void BoostOwnedMark::follow() {
    auto* image = gameObject().getComponent<engine::Image>();
    if (image && !colourKept_) {
        offerColor_ = image->color;
        colourKept_ = true;
    }
    const bool isOwned = owned && *owned;
    if (isOwned == shownOwned_ && tick && tick->activeSelf() == isOwned) return;
    shownOwned_ = isOwned;
    if (caption) caption->text = isOwned ? "Owned: " + offer : offer;
    if (tick) tick->setActive(isOwned);
    if (image) image->color = isOwned ? ownedColor : offerColor_;
}

}  // namespace scenes
