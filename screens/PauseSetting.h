#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

/// The pause screen's own buttons: "Home" goes back to the menu. Unlike the win screen's
/// home it leaves the returned-from-game flag alone, so the menu switches sound and music on.
class PauseSetting : public engine::Component {
public:
    void ButtonClicked(const engine::GameObject& btn);
};
