#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

/// The settings panel: shows and flips the sound and music switches, which hold for this
/// run only, the motion switch, whose Off face is the reduce-motion setting, and the speak
/// and grown-ups-only switches; the device keeps those three.
class SettingsPanel : public engine::Component {
public:
    engine::Handle<engine::GameObject> SoundOn, SoundOff, MusicOn, MusicOff, MotionOn, MotionOff, SpeakOn, SpeakOff,
        GateOn, GateOff;

    /// Passing true switches the effects off, false switches them on.
    void SetSound(bool status);
    /// Passing true switches the music off (and stops it), false on (and plays it).
    void SetMusic(bool status);
    /// Passing true reduces motion (the switch shows Off), false lets tiles flip again.
    void SetMotion(bool status);
    /// Passing true stops the game speaking, false makes it speak.
    void SetSpeak(bool status);
    /// Passing true opens the shop and sharing freely, false puts the grown-ups' check first.
    void SetGate(bool status);

protected:
    void awake() override;

private:
    void SetSoundBtn();
    void SetMusicBtn();
    void SetMotionBtn();
    void SetSpeakBtn();
    void SetGateBtn();
};
