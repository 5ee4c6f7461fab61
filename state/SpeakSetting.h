#pragma once
// The "Speak" setting: with it on (and the sound on), every tile turned up says its
// picture's name, a match and a miss are announced, the score and the time left are said on
// request, and every focused button says its label. Kept on the device in the preference
// store under "Speak" (1 on; absent or 0 off).

namespace engine {
class Engine;
}

class SpeakSetting {
public:
    SpeakSetting() = delete;

    static constexpr const char* kKey = "Speak";

    /// Whether the game speaks; read from the store at each call.
    static bool isOn(engine::Engine& engine);
    /// Keep the setting in the store.
    static void set(engine::Engine& engine, bool on);
};
