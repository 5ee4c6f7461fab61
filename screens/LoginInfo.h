#pragma once
#include "engine/Component.h"
#include "engine/ui/Button.h"

/// On the sign-in panel: once this device has signed in with one kind of account, the
/// other kind's button can no longer be pressed.
class LoginInfo : public engine::Component {
public:
    engine::Handle<engine::Button> GoogleSignIn;
    engine::Handle<engine::Button> FacebookSignIn;

protected:
    void awake() override;
};
