#pragma once
// The "Grown-ups only" setting: with it on, the shop, sharing and the store link open only
// after a question a young child cannot answer. Kept on the device in the preference store
// under "ParentalGate" (1 on; absent or 0 off), like the other settings about the player.

namespace engine {
class Engine;
}

class ParentalGateSetting {
public:
    ParentalGateSetting() = delete;

    static constexpr const char* kKey = "ParentalGate";

    /// Whether the gate is on; read from the store at each call.
    static bool isOn(engine::Engine& engine);
    /// Keep the setting in the store.
    static void set(engine::Engine& engine, bool on);
};
