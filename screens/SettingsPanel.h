#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

/// The settings panel: shows and flips the sound and music switches, which hold for this
/// run only (their faces are set when the panel is first shown), and the settings the device
/// keeps: the motion switch (its Off face is the reduce-motion setting), the text size, the
/// picture set, the photo folder, the speak and the grown-ups-only switches, which show what
/// is in force each time the panel is shown, also when the console's `set` changed them.
class SettingsPanel : public engine::Component {
public:
    engine::Handle<engine::GameObject> SoundOn, SoundOff, MusicOn, MusicOff, MotionOn, MotionOff;
    /// The text-size faces: the one shown names the size in use.
    engine::Handle<engine::GameObject> TextNormal, TextLarge;
    /// The caption of the picture-set button: the chosen set's name.
    engine::Handle<engine::Text> PictureSetLabel;
    /// The caption of the language button: the choice in force, named in its own language.
    engine::Handle<engine::Text> LanguageLabel;
    /// The photo folder as typed; "Use" keeps it.
    engine::Handle<engine::TextField> PhotoFolderField;
    /// The speak and grown-ups-only switches' faces.
    engine::Handle<engine::GameObject> SpeakOn, SpeakOff, GateOn, GateOff;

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
    /// Choose the next picture set (animals, food, objects, my photos, and round again).
    void NextPictureSet();
    /// Choose the next language (automatic, English, German, Spanish, and round again); every
    /// text is shown in it at once.
    void NextLanguage();
    /// Keep the typed photo folder; an empty field changes nothing.
    void UsePhotoFolder();

protected:
    void awake() override;
    void onEnable() override;
    void onLanguageChange(const engine::Catalog* previous) override;

private:
    void SetSoundBtn();
    void SetMusicBtn();
    void SetMotionBtn();
    void SetSpeakBtn();
    void SetGateBtn();
    void ShowPictureSet();
    void ShowLanguage();
};
