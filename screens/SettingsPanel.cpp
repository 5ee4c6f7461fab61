/*
 * Keeps the panel's faces and captions in step with two kinds of setting. Sound and music live in
 * Globals, and their faces are set once in awake(). The others are read back from the stored
 * settings in onEnable(), each time the panel is shown. The setters take the state being left, so
 * most store its opposite, while the Next methods step through a list and rewrite their caption.
 */
#include "screens/SettingsPanel.h"

#include "content/PictureSets.h"
#include "engine/Engine.h"
#include "engine/ui/AudioSource.h"
#include "screens/Language.h"
#include "screens/PlayerSettings.h"
#include "state/Globals.h"
#include "state/ParentalGateSetting.h"
#include "state/ReduceMotion.h"
#include "state/SpeakSetting.h"

namespace {
// Exactly one of the two faces is active after this, provided both are set; a missing one is
// skipped.
void showFace(const engine::Handle<engine::GameObject>& on, const engine::Handle<engine::GameObject>& off, bool isOn) {
    if (on) on->setActive(isOn);
    if (off) off->setActive(!isOn);
}
}  // namespace

void SettingsPanel::awake() {
    // The run's switches are set when the panel is first shown; their own presses swap the
    // faces after.
    SetSoundBtn();
    SetMusicBtn();
}

void SettingsPanel::onEnable() {
    // What the device keeps may have changed from the console meanwhile.
    SetMotionBtn();
    showFace(TextLarge, TextNormal, playerSetting("textSize")->current(engine()) == "large");
    ShowPictureSet();
    ShowLanguage();
    // While the player is typing, the field is left alone so that the stored folder does not
    // overwrite the text.
    if (PhotoFolderField && !PhotoFolderField->focused) {
        PhotoFolderField->text = playerSetting("photoFolder")->current(engine());
    }
    SetSpeakBtn();
    SetGateBtn();
}

void SettingsPanel::SetSoundBtn() { showFace(SoundOn, SoundOff, Globals::sound); }

void SettingsPanel::SetMusicBtn() { showFace(MusicOn, MusicOff, Globals::music); }

// Inverted, because the stored setting is about reducing motion while the On face means that tiles
// move.
void SettingsPanel::SetMotionBtn() { showFace(MotionOn, MotionOff, !ReduceMotion::isOn(engine())); }

void SettingsPanel::SetSpeakBtn() { showFace(SpeakOn, SpeakOff, SpeakSetting::isOn(engine())); }

void SettingsPanel::SetGateBtn() { showFace(GateOn, GateOff, ParentalGateSetting::isOn(engine())); }

// The status is the state before the press: true, from the On face, stores false.
void SettingsPanel::SetSpeak(bool status) { SpeakSetting::set(engine(), !status); }

void SettingsPanel::SetGate(bool status) { ParentalGateSetting::set(engine(), !status); }

// These two captions are written by code, so they are written again here.
void SettingsPanel::onLanguageChange(const engine::Catalog* /*previous*/) {
    ShowPictureSet();
    ShowLanguage();
}

void SettingsPanel::ShowLanguage() {
    if (LanguageLabel) LanguageLabel->text = language::displayName(engine(), language::chosen(engine()));
}

void SettingsPanel::NextLanguage() {
    const auto& choices = language::choices();
    const std::string chosen = language::chosen(engine());
    // Stays 0 when the choice in force is not in the list, so the press then picks the first one.
    // With four choices, index 3 gives (3 + 1) % 4 = 0 and goes round to the start.
    std::size_t next = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == chosen) next = (i + 1) % choices.size();
    }
    playerSetting("language")->apply(engine(), std::string(choices[next]));
    ShowLanguage();
}

void SettingsPanel::ShowPictureSet() {
    if (!PictureSetLabel) return;
    // A stored name that matches no set gives nullopt, and the caption then shows the Animals
    // label.
    const auto chosen = pictureSetNamed(playerSetting("pictureSet")->current(engine()));
    PictureSetLabel->text = engine().translate(pictureSetInfo(chosen.value_or(PictureSet::Animals)).label);
}

void SettingsPanel::SetSound(bool status) { Globals::sound = !status; }

// Not negated like the others: leaving the On face (true) turns reduce-motion on.
void SettingsPanel::SetMotion(bool status) { playerSetting("reduceMotion")->apply(engine(), status ? "on" : "off"); }

void SettingsPanel::NextPictureSet() {
    const auto& sets = pictureSets();
    const auto chosen = pictureSetNamed(playerSetting("pictureSet")->current(engine()));
    std::size_t next = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // An unrecognised stored set never matches, which leaves next at 0, the first set.
        if (chosen && sets[i].set == *chosen) next = (i + 1) % sets.size();
    }
    playerSetting("pictureSet")->apply(engine(), std::string(sets[next].key));
    ShowPictureSet();
}

void SettingsPanel::UsePhotoFolder() {
    if (!PhotoFolderField || PhotoFolderField->text.empty()) return;
    playerSetting("photoFolder")->apply(engine(), PhotoFolderField->text);
    PhotoFolderField->focused = false;
}

// The flag is set first and holds even when the scene has no camera or audio source; only the
// immediate play or stop is skipped.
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
