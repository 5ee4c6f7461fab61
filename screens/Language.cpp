#include "screens/Language.h"

#include <algorithm>
#include <memory>

#include "engine/Catalog.h"
#include "engine/Engine.h"
#include "engine/EnvironmentLanguages.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace language {

namespace {

std::string catalogAsset(const std::string& code) { return "Locale/" + code + ".mo"; }

bool ships(engine::Engine& engine, const std::string& code) {
    return code == "en" || engine.assets().exists(catalogAsset(code));
}

std::shared_ptr<const engine::Catalog> load(engine::Engine& engine, const std::string& code) {
    if (code == "en") return nullptr;
    // Asked first, so that a language that does not ship costs one log line, not two.
    const auto bytes =
        engine.assets().exists(catalogAsset(code)) ? engine.assets().read(catalogAsset(code)) : std::nullopt;
    if (!bytes) {
        engine.log().info("no catalog for the language {}: the game shows English", engine::quote(code));
        return std::make_shared<engine::Catalog>(engine::Catalog::untranslated(code));
    }
    std::string error;
    auto catalog = engine::Catalog::fromMo(*bytes, error);
    if (!catalog) {
        engine.log().warning("the catalog {} cannot be read ({}): the game shows English",
                             engine::quote(catalogAsset(code)), error);
        return std::make_shared<engine::Catalog>(engine::Catalog::untranslated(code));
    }
    return std::make_shared<const engine::Catalog>(std::move(*catalog));
}

std::string inForce(const engine::Engine& engine) {
    const engine::Catalog* catalog = engine.catalog();
    return catalog ? catalog->language() : "en";
}

}  // namespace

const std::vector<std::string_view>& choices() {
    // Inside the function: other files' tables are made from it while the program starts.
    static const std::vector<std::string_view> kChoices = {"auto", "en", "de", "es"};
    return kChoices;
}

std::string chosen(engine::Engine& engine) {
    const std::string stored = engine.preferences().getString(kPreferenceKey);
    return std::find(choices().begin(), choices().end(), stored) == choices().end() ? "auto" : stored;
}

std::string resolve(engine::Engine& engine, const std::string& choice) {
    if (choice != "auto") return choice;
    const std::vector<std::string> asked = engine::environmentLanguages();
    // The first language asked for that ships; when none does, the first asked (which then
    // shows English with its log line), and English when nothing is asked.
    for (const std::string& code : asked) {
        if (ships(engine, code)) return code;
    }
    return asked.empty() ? "en" : asked.front();
}

void apply(engine::Engine& engine) {
    const std::string wanted = resolve(engine, chosen(engine));
    if (wanted == inForce(engine)) return;
    engine.setCatalog(load(engine, wanted));
}

bool choose(engine::Engine& engine, const std::string& choice) {
    if (std::find(choices().begin(), choices().end(), choice) == choices().end()) return false;
    engine.preferences().setString(kPreferenceKey, choice);
    apply(engine);
    return true;
}

std::string displayName(engine::Engine& engine, const std::string& choice) {
    // Each language is named in its own words, so that a player who cannot read the
    // language in force still finds theirs.
    if (choice == "en") return "English";
    if (choice == "de") return "Deutsch";
    if (choice == "es") return "Español";
    return engine.translate("Automatic");
}

}  // namespace language
