#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace scenes {

/// On a shop offer: once the boost is the player's, the offer says so with a tick and the
/// owned colour. It follows the boost's global flag, which the shop switches on only once
/// the purchase is stored, so the screen never shows as owned what a crash could take back.
class BoostOwnedMark : public engine::Component {
public:
    /// One of the global boost flags; it outlives every scene.
    const bool* owned = nullptr;
    engine::Handle<engine::Text> caption;
    engine::Handle<engine::GameObject> tick;
    /// The offer's caption while it is not owned, in English.
    std::string offer;
    engine::Color ownedColor;

protected:
    void awake() override { follow(); }
    void update() override { follow(); }
    void onLanguageChange(const engine::Catalog*) override { captionShown_ = false; }

private:
    void follow();
    engine::Color offerColor_;
    bool shownOwned_ = false;
    bool colourKept_ = false;
    // False until the caption shows the offer in the language in force.
    bool captionShown_ = false;
};

}  // namespace scenes
