#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"

namespace scenes {

/// On the sign-in panel: a greyed sign-in button gets a line under it that says why (this
/// device signed in with the other kind before), and the line goes if the button is offered.
class SignInLockReason : public engine::Component {
public:
    engine::Handle<engine::Button> googleSignIn;
    engine::Handle<engine::GameObject> googleReason;
    engine::Handle<engine::Button> facebookSignIn;
    engine::Handle<engine::GameObject> facebookReason;

protected:
    void update() override;
};

}  // namespace scenes
