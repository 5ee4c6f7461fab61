/*
 * Turns words such as "on" or "large" into changes of the engine's stored choices, and reads the
 * choices in force back as the same words. Each row of the table pairs an apply function, which
 * refuses a wrong word before anything changes, with a current function that asks the engine anew
 * at each call. Callers walk the table or look up one row by name, then call through its two
 * function pointers.
 */
#include "screens/PlayerSettings.h"

#include "content/PictureSets.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "screens/Language.h"
#include "screens/TextSize.h"
#include "state/ParentalGateSetting.h"
#include "state/ReduceMotion.h"
#include "state/SpeakSetting.h"

namespace {

std::string onOff(bool on) { return on ? "on" : "off"; }

// "on" or "off" into `on`; false for any other word.
bool parseOnOff(const std::string& value, bool& on) {
    // The match is exact: "On" or "1" is refused, and `on` keeps the value it had.
    if (value != "on" && value != "off") return false;
    on = value == "on";
    return true;
}

bool applyPictureSet(engine::Engine& engine, const std::string& value) {
    const auto set = pictureSetNamed(value);
    if (!set) return false;
    choosePictureSet(engine, *set);
    return true;
}

bool applyPhotoFolder(engine::Engine& engine, const std::string& value) {
    // A path, not checked here: the folder may be filled later, and reading it says what is wrong.
    if (value.empty() || value.find('\0') != std::string::npos) return false;
    choosePhotoFolder(engine, value);
    return true;
}

bool applyReduceMotion(engine::Engine& engine, const std::string& value) {
    bool on = false;
    if (!parseOnOff(value, on)) return false;
    ReduceMotion::set(engine, on);
    return true;
}

bool applyTextSize(engine::Engine& engine, const std::string& value) {
    // Both words are tested first, because the comparison below would otherwise take a typing slip
    // such as "larg" for normal.
    if (value != "normal" && value != "large") return false;
    textsize::choose(engine, value == "large");
    return true;
}

template <const char* const* Key>
bool applySwitch(engine::Engine& engine, const std::string& value) {
    bool on = false;
    if (!parseOnOff(value, on)) return false;
    engine.preferences().setInt(*Key, on ? 1 : 0);
    return true;
}

template <const char* const* Key>
std::string currentSwitch(engine::Engine& engine) {
    // Any stored number but 0 reads as "on", though applySwitch writes only 1 or 0.
    return onOff(engine.preferences().getInt(*Key) != 0);
}

// A pointer to a string literal cannot be a template argument, so the switch templates take the
// address of these named pointers and read the key through it.
constexpr const char* const kSpeakKey = SpeakSetting::kKey;
constexpr const char* const kParentalGateKey = ParentalGateSetting::kKey;

// The words the language setting takes: "auto|en|de|es".
std::string languageWords() {
    std::string words;
    for (std::string_view choice : language::choices()) words += (words.empty() ? "" : "|") + std::string(choice);
    return words;
}

// This must stay above kSettings: the objects are built in the order written, and the language row
// holds only a view into this string's characters.
const std::string kLanguageWords = languageWords();

const std::vector<PlayerSetting> kSettings = {
    {"pictureSet", "animals|food|objects|photos", applyPictureSet,
     [](engine::Engine& engine) { return std::string(pictureSetInfo(chosenPictureSet(engine)).key); }},
    {"photoFolder", "PATH", applyPhotoFolder, [](engine::Engine& engine) { return photoFolder(engine); }},
    {"reduceMotion", "on|off", applyReduceMotion,
     [](engine::Engine& engine) { return onOff(ReduceMotion::isOn(engine)); }},
    {"textSize", "normal|large", applyTextSize,
     [](engine::Engine& engine) { return std::string(textsize::isLarge(engine) ? "large" : "normal"); }},
    {"speak", "on|off", applySwitch<&kSpeakKey>, currentSwitch<&kSpeakKey>},
    {"parentalGate", "on|off", applySwitch<&kParentalGateKey>, currentSwitch<&kParentalGateKey>},
    {"language", kLanguageWords,
     [](engine::Engine& engine, const std::string& value) { return language::choose(engine, value); },
     [](engine::Engine& engine) { return language::chosen(engine); }},
};

}  // namespace

const std::vector<PlayerSetting>& playerSettings() { return kSettings; }

const PlayerSetting* playerSetting(std::string_view name) {
    for (const auto& setting : kSettings) {
        if (setting.name == name) return &setting;
    }
    // A row that was found stays valid for the whole run, since the table is const.
    return nullptr;
}
