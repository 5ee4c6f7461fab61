#pragma once
#include "board/LossReason.h"
#include "engine/Component.h"
#include "engine/ui/Text.h"

/// The lose pop-up: its score line, written when the pop-up is first shown, and the
/// line that says why the level was lost.
class LooseScreen : public engine::Component {
public:
    engine::Handle<engine::Text> score;
    engine::Handle<engine::Text> reason;

    /// Say on the card why the level was lost; the board calls it as it shows the card.
    void SayWhy(LossReason why);

protected:
    void start() override;
};
