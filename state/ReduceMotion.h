#pragma once
// The player's reduce-motion setting: with it on, tiles turn without a flip, a matched pair
// does not hop and its burst does not grow. Unlike the sound switches it is kept on the
// device, in the preference store under "ReduceMotion" (1 on; absent or 0 off), because
// it is about the player's comfort rather than the run.

namespace engine {
class Engine;
}

class ReduceMotion {
public:
    ReduceMotion() = delete;

    static constexpr const char* kKey = "ReduceMotion";

    /// Whether motion is reduced; read from the store at each call.
    static bool isOn(engine::Engine& engine);
    /// Keep the setting in the store.
    static void set(engine::Engine& engine, bool on);
};
