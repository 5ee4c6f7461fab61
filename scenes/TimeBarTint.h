#pragma once
#include "engine/Component.h"

namespace scenes {

/// On the time bar's "Base": green while there is time, amber under half, red in the last
/// fifth, so the countdown's urgency reads without looking at the clock.
class TimeBarTint : public engine::Component {
protected:
    void update() override;
};

}  // namespace scenes
