#pragma once
#include "engine/Component.h"
#include "engine/ui/Text.h"

/// The lose pop-up's score line, written when the pop-up is first shown.
class LooseScreen : public engine::Component {
public:
    engine::Handle<engine::Text> score;

protected:
    void start() override;
};
