#pragma once
// The player's language: "auto" (what the device's environment asks for), or English,
// German or Spanish, kept in the preferences under "Language". English is the language
// the texts are written in; the others are catalogs shipped as Locale/<code>.mo. A
// language without a catalog shows English, and the log says so once.

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace language {

inline constexpr const char* kPreferenceKey = "Language";

/// The choices, as the setting takes them: "auto", then the languages that ship.
const std::vector<std::string_view>& choices();
/// The stored choice; "auto" when none or an unknown one is stored.
std::string chosen(engine::Engine& engine);
/// The language in force for that choice: "en", "de", "es", or a language of the
/// environment that has no catalog (shown in English).
std::string resolve(engine::Engine& engine, const std::string& choice);
/// Translate the game into the stored choice, unless it is already. Each scene does it
/// before it makes its texts.
void apply(engine::Engine& engine);
/// Store the choice and translate every text at once; false for a word not in choices().
bool choose(engine::Engine& engine, const std::string& choice);
/// The choice's name as the settings panel shows it, in its own language ("Deutsch").
std::string displayName(engine::Engine& engine, const std::string& choice);

}  // namespace language
