#pragma once
#include "engine/Component.h"
#include "engine/Handle.h"

class UIHandller;

/// On the menu scene's loading screen: coming back from a level skips it and shows the menu.
class LoadingActivation : public engine::Component {
public:
    engine::Handle<UIHandller> uiHandler;

protected:
    void awake() override;
};
