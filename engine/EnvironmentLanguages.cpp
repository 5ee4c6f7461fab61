/*
 * Turns the locale variables of the environment into language codes: each raw value is cut down by
 * languageOfLocale, and an empty or already listed result is dropped, so the first mention sets
 * the rank.
 */
#include "engine/EnvironmentLanguages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
}  // namespace

std::string languageOfLocale(const std::string& locale) {
    if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "en";
    std::string language;
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        // A digit or other odd character before the first separator rejects the whole name:
        // "d3_AT" gives nothing, not "d".
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Language codes have two or three letters; anything else is no language.
    return language.size() >= 2 && language.size() <= 3 ? language : std::string();
}

std::vector<std::string> environmentLanguages() {
    std::vector<std::string> languages;
    const auto add = [&](const std::string& locale) {
        const std::string language = languageOfLocale(locale);
        if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(language);
        }
    };
    const std::string list = variable("LANGUAGE");
    for (std::size_t start = 0; start <= list.size();) {
        // The last entry has no colon, so npos is clamped to the size: "de:en" gives 0-2, then
        // 3-5, and start 6 ends the loop. Empty entries are skipped.
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) add(list.substr(start, end - start));
        start = end + 1;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = variable(name);
        // An empty variable counts as unset. The first one with a value decides, even when it
        // yields no language.
        if (value.empty()) continue;
        add(value);
        break;
    }
    return languages;
}

}  // namespace engine
