#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace scenes {

/// On a level button: shows the padlock while the button's number is hidden. A level is
/// unlocked by showing its number, so the padlock goes the moment the level opens,
/// whichever record opened it.
class PadlockWhileLocked : public engine::Component {
public:
    engine::Handle<engine::GameObject> padlock;
    /// The button's "Text" child.
    engine::Handle<engine::GameObject> number;

protected:
    void awake() override { follow(); }
    void update() override { follow(); }

private:
    void follow();
};

}  // namespace scenes
