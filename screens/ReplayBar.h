#pragma once
// The controls of a replay on the board screen: pause or play on, and the speed (1x, 2x,
// 4x). The board's ReplayPlayer shows the bar when its board is a replay; the bar takes the
// place of the hint, which a replay has no use for, and goes when the board is over.

#include <array>
#include <cstddef>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include "board/ReplayPlayer.h"

class ReplayBar : public engine::Component {
public:
    /// The pause button's caption: "Pause" while playing, "Play" while paused.
    engine::Handle<engine::Text> pauseLabel;
    /// The speed buttons' faces, in the order of ReplayPlayer::kSpeeds; the chosen one is lit.
    std::array<engine::Handle<engine::Image>, 3> speedFaces;
    engine::Color litColor;
    engine::Color unlitColor;
    /// Hidden while the bar shows, in its place (the hint button, the mode's dressing).
    std::vector<engine::Handle<engine::GameObject>> replaced;

    void togglePause();
    /// The speed of ReplayPlayer::kSpeeds at `index`.
    void chooseSpeed(std::size_t index);

protected:
    void start() override;
    void update() override;

private:
    void showState();

    engine::Handle<ReplayPlayer> player_;
    /// What the bar shows now, so that it is written again only when it changes.
    bool shownPaused_ = false;
    float shownSpeed_ = 0;
};
