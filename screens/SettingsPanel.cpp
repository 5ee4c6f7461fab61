#include "screens/SettingsPanel.h"

#include "engine/Engine.h"
#include "engine/ui/AudioSource.h"
#include "state/Globals.h"
#include "state/ParentalGateSetting.h"
#include "state/ReduceMotion.h"
#include "state/SpeakSetting.h"

namespace {
void showFace(const engine::Handle<engine::GameObject>& on, const engine::Handle<engine::GameObject>& off, bool isOn) {
    if (on) on->setActive(isOn);
    if (off) off->setActive(!isOn);
}
}  // namespace

void SettingsPanel::awake() {
    // The faces are set when the panel is first shown; the switches' own presses swap them after.
    SetSoundBtn();
    SetMusicBtn();
    SetMotionBtn();
    SetSpeakBtn();
    SetGateBtn();
}

void SettingsPanel::SetSoundBtn() { showFace(SoundOn, SoundOff, Globals::sound); }

void SettingsPanel::SetMusicBtn() { showFace(MusicOn, MusicOff, Globals::music); }

void SettingsPanel::SetMotionBtn() { showFace(MotionOn, MotionOff, !ReduceMotion::isOn(engine())); }

void SettingsPanel::SetSpeakBtn() { showFace(SpeakOn, SpeakOff, SpeakSetting::isOn(engine())); }

void SettingsPanel::SetGateBtn() { showFace(GateOn, GateOff, ParentalGateSetting::isOn(engine())); }

void SettingsPanel::SetSpeak(bool status) { SpeakSetting::set(engine(), !status); }

void SettingsPanel::SetGate(bool status) { ParentalGateSetting::set(engine(), !status); }

void SettingsPanel::SetSound(bool status) { Globals::sound = !status; }

void SettingsPanel::SetMotion(bool status) { ReduceMotion::set(engine(), status); }

void SettingsPanel::SetMusic(bool status) {
    Globals::music = !status;
    engine::GameObject* camera = engine().find("Main Camera");
    engine::AudioSource* source = camera ? camera->getComponent<engine::AudioSource>() : nullptr;
    if (!source) return;
    if (Globals::music) {
        source->play();
    } else {
        source->stop();
    }
}
