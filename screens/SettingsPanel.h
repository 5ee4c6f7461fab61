#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

/// The settings panel: shows and flips the sound and music switches, which hold for this
/// run only, and the motion switch, whose Off face is the reduce-motion setting that the
/// device keeps.
class SettingsPanel : public engine::Component {
public:
    engine::Handle<engine::GameObject> SoundOn, SoundOff, MusicOn, MusicOff, MotionOn, MotionOff;

    /// Passing true switches the effects off, false switches them on.
    void SetSound(bool status);
    /// Passing true switches the music off (and stops it), false on (and plays it).
    void SetMusic(bool status);
    /// Passing true reduces motion (the switch shows Off), false lets tiles flip again.
    void SetMotion(bool status);

protected:
    void awake() override;

private:
    void SetSoundBtn();
    void SetMusicBtn();
    void SetMotionBtn();
};
