#pragma once
#include "engine/Component.h"
#include "engine/ui/Text.h"

namespace scenes {

/// On the menu's line under the title: who is signed in (their name, else their e-mail), or
/// that nobody is. It follows the global sign-in fields, so a sign-in shows at once.
class SignedInLine : public engine::Component {
public:
    engine::Handle<engine::Text> line;

protected:
    void update() override;
};

}  // namespace scenes
