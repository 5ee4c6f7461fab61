#pragma once
#include "engine/Component.h"
#include "engine/English.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"

namespace scenes {

/// Over every screen while the player's progress waits for room on the device: a win, a
/// finished board or a setting that could not be written yet. They are written once there is
/// room (the record store's manager tries every two seconds), and the note goes with them.
class DeviceFullNote : public engine::Component {
public:
    static constexpr const char* kText = engine::english("Progress cannot be saved while the device is full");
    engine::Handle<engine::GameObject> note;

protected:
    void update() override;
};

}  // namespace scenes
