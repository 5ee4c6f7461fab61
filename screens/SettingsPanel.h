#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

/// The settings panel: shows and flips the sound and music switches. The switches hold
/// for this run only; nothing is stored on the device.
class SettingsPanel : public engine::Component {
public:
    engine::Handle<engine::GameObject> SoundOn, SoundOff, MusicOn, MusicOff;

    /// Passing true switches the effects off, false switches them on.
    void SetSound(bool status);
    /// Passing true switches the music off (and stops it), false on (and plays it).
    void SetMusic(bool status);

protected:
    void awake() override;

private:
    void SetSoundBtn();
    void SetMusicBtn();
};
