// The game in the player's language: every text the scenes make has a translation in each
// shipped catalog, a change of language shows at once on every text (shown or not), and
// English comes back exactly as it was written. `auto` follows the environment; a
// language without a catalog is English, said once in the log.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "board/Tile.h"
#include "content/SetPictures.h"
#include "engine/Catalog.h"
#include "engine/Picture.h"
#include "engine/Preferences.h"
#include "engine/ui/PictureDisplay.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "screens/Language.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

// The locale variables for one test, put back after it.
class Environment {
public:
    // Clears all four variables before setting the given ones, so a value from the machine running
    // the test cannot leak in: by the usual locale rules LC_ALL and LC_MESSAGES outrank LANG. A
    // null argument leaves its variable unset, which is not the same as setting it to "".
    Environment(const char* languageList, const char* lang) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // Copied into a string because the pointer from getenv may no longer hold once the
            // environment is changed. An unset variable is kept as nullopt, so that the destructor
            // can tell it from an empty one.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        if (languageList) setenv("LANGUAGE", languageList, 1);
        if (lang) setenv("LANG", lang, 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                // A variable that was unset before must be removed again, as the test may have set
                // it.
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Builds the full path by putting each ancestor's name in front. The topmost object has an empty
// name, so paths start with a slash, as in "/Canvas/SettingPanel/PhotoFolder".
std::string pathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* at = object.parent(); at; at = at->parent()) path = at->name() + "/" + path;
    return path;
}

// A text a translator has words for: signs ("<", "II") and numbers are the same everywhere.
bool wordy(const std::string& text) {
    int letters = 0;
    // The unsigned type matters: the bytes of a UTF-8 letter can be negative as plain char, which
    // std::isalpha does not accept.
    for (unsigned char c : text) letters += std::isalpha(c) ? 1 : 0;
    return letters >= 3;
}

class LanguageTest : public menutest::MenuTest {
protected:
    // Written before a test opens a scene, so the tests start in English whatever the environment
    // says.
    LanguageTest() { engine.preferences().setString(language::kPreferenceKey, "en"); }

    /// Every text and placeholder of the scene, shown or not, by its path.
    std::map<std::string, std::string> everyText() {
        std::map<std::string, std::string> texts;
        engine.visitAll([&](engine::GameObject& object) {
            if (const auto* text = object.getComponent<engine::Text>()) texts[pathOf(object)] = text->text;
            if (const auto* field = object.getComponent<engine::TextField>()) {
                // The suffix keeps a field's placeholder apart from a Text on the same object,
                // which would otherwise share its key.
                texts[pathOf(object) + "#placeholder"] = field->placeholder;
            }
            return true;
        });
        return texts;
    }
    /// The English sources of every text the scene made, by path.
    std::map<std::string, std::string> everySource() {
        // Reads the English source rather than the text on display, since the source is what the
        // catalogs are searched by.
        std::map<std::string, std::string> sources;
        engine.visitAll([&](engine::GameObject& object) {
            if (const auto* text = object.getComponent<engine::Text>(); text && wordy(text->source)) {
                sources[pathOf(object)] = text->source;
            }
            if (const auto* field = object.getComponent<engine::TextField>();
                field && wordy(field->placeholderSource)) {
                sources[pathOf(object) + "#placeholder"] = field->placeholderSource;
            }
            return true;
        });
        return sources;
    }
    std::string textAt(const std::string& path) {
        auto found = engine.findAllByPath(path, false);
        // A path must match exactly one object. Otherwise the count comes back as the text, so the
        // caller's comparison fails and prints the reason instead of reading a wrong or absent
        // object.
        if (found.size() != 1) return "(" + std::to_string(found.size()) + " objects at " + path + ")";
        return found.front()->getComponent<engine::Text>()->text;
    }
    // Counts over the whole log, which keeps growing during a test, so callers compare two
    // readings.
    int noCatalogLines() const {
        int lines = 0;
        for (const std::string& line : log.lines()) lines += line.find("no catalog") != std::string::npos ? 1 : 0;
        return lines;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void choose(const std::string& choice) { ASSERT_TRUE(language::choose(engine, choice)) << choice; }
};

TEST_F(LanguageTest, EveryTextOfTheScenesHasAnEntryInEachCatalog) {
    std::map<std::string, std::string> sources;
    openMenu();
    sources.merge(everySource());
    for (const char* mode : {"NoTimeLimit", "TimeChallenge", "LimitedTries", "TwoPlayers"}) {
        openGame(mode, 1);
        // The pause card is made by the pause.
        press("Header/Pause");
        ASSERT_TRUE(ui().PausePopUp);
        for (const auto& [path, source] : everySource()) sources[std::string(mode) + ":" + path] = source;
    }
    ASSERT_GT(sources.size(), 80u) << "the walk found the scenes' texts";
    for (const char* code : {"de", "es"}) {
        choose(code);
        const engine::Catalog* catalog = engine.catalog();
        ASSERT_NE(catalog, nullptr);
        ASSERT_EQ(catalog->language(), code);
        for (const auto& [path, source] : sources) {
            EXPECT_NE(catalog->find(source), nullptr) << code << ": " << path << " \"" << source << "\"";
        }
    }
}

TEST_F(LanguageTest, AChangeOfLanguageShowsAtOnceAndEnglishComesBackExactly) {
    openMenu();
    // The statistics panel open: its counts are written into its texts.
    auto statsPanel = engine.findAllByPath("StatsPanel", false);
    ASSERT_EQ(statsPanel.size(), 1u);
    // Opened before the English texts are recorded, with a frame to fill in the counts, so that
    // the comparison at the end covers those too.
    statsPanel.front()->setActive(true);
    engine.runFrame();
    const auto english = everyText();
    EXPECT_EQ(textAt("MenuPanel/Play/Label"), "Play");

    choose("de");
    struct Case {
        const char* path;
        const char* german;
        const char* spanish;
    };
    const Case cases[] = {
        {"MenuPanel/Play/Label", "Spielen", "Jugar"},
        {"ModeSelectionPanel/Title", "Wähle einen Modus", "Elige un modo"},
        {"SettingPanel/Card/Title", "Einstellungen", "Ajustes"},
        {"SettingPanel/LanguageLabel", "Sprache", "Idioma"},
        // Written by the panel itself, not by the scene.
        {"SettingPanel/PictureSet/Label", "Tiere", "Animales"},
        {"HintBoost/Label", "5 Tipps pro Spielfeld", "5 pistas por tablero"},
        // Counts the open statistics panel writes in.
        {"StatsPanel/NoTimeLimit/Daily", "Tagesspiele: 0 gespielt, 0 gewonnen",
         "Partidas diarias: 0 jugadas, 0 ganadas"},
    };
    engine.runFrame();
    for (const Case& c : cases) EXPECT_EQ(textAt(c.path), c.german) << c.path;
    // Keys here are full paths, unlike the shorter ones textAt takes. A missing key yields an
    // empty string, which fails the comparison.
    EXPECT_EQ(everyText()["/Canvas/SettingPanel/PhotoFolder#placeholder"], "Pfad eines Ordners eingeben");
    choose("es");
    engine.runFrame();
    for (const Case& c : cases) EXPECT_EQ(textAt(c.path), c.spanish) << c.path;

    choose("en");
    engine.runFrame();
    const auto back = everyText();
    // The size catches texts that were added; the loop catches those that vanished or changed.
    EXPECT_EQ(back.size(), english.size());
    for (const auto& [path, text] : english) {
        const auto it = back.find(path);
        EXPECT_TRUE(it != back.end() && it->second == text)
            << path << ": \"" << (it == back.end() ? "(gone)" : it->second) << "\", was \"" << text << "\"";
    }
}

TEST_F(LanguageTest, AutoFollowsTheEnvironmentAndALanguageWithoutACatalogIsEnglishSaidOnce) {
    struct Case {
        const char* languageList;
        const char* lang;
        const char* shown;  // the menu's Play button
        const char* logged;
    };
    // LANGUAGE wins over LANG and is tried in order: "es:de" gives Spanish despite a German LANG,
    // and "fr:de" passes over French to German without a log line. "C" is plain English, also
    // silent. Only the last row asks for nothing but a language without a catalog, so only it
    // logs.
    const Case cases[] = {
        {nullptr, nullptr, "Play", nullptr},
        {nullptr, "de_DE.UTF-8", "Spielen", nullptr},
        {"es:de", "de_DE.UTF-8", "Jugar", nullptr},
        {"fr:de", nullptr, "Spielen", nullptr},
        {nullptr, "C", "Play", nullptr},
        {nullptr, "fr_FR.UTF-8", "Play", "no catalog for the language \"fr\""},
    };
    for (const Case& c : cases) {
        // Lives for one row; the variables are put back before the next row sets its own.
        Environment environment(c.languageList, c.lang);
        // Starts each row from English, so a language left by the row before cannot pass for the
        // result of "auto". The count is taken after this and before "auto", the choice that may
        // log.
        choose("en");
        const int before = noCatalogLines();
        choose("auto");
        // The menu made anew, twice, still says it once.
        openMenu();
        openMenu();
        EXPECT_EQ(textAt("MenuPanel/Play/Label"), c.shown)
            << (c.languageList ? c.languageList : "-") << " " << (c.lang ? c.lang : "-");
        EXPECT_EQ(noCatalogLines() - before, c.logged ? 1 : 0) << (c.lang ? c.lang : "-");
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(LanguageTest, AWordOutsideTheChoicesChangesNothing) {
    openMenu();
    // Choices are matched exactly: another letter case, a trailing blank or an empty word is
    // refused, and so is a real language that has no catalog.
    for (const char* word : {"fr", "DE", "", "auto "}) EXPECT_FALSE(language::choose(engine, word)) << word;
    EXPECT_EQ(engine.preferences().getString(language::kPreferenceKey), "en");
    EXPECT_EQ(textAt("MenuPanel/Play/Label"), "Play");
}

}  // namespace

namespace {

TEST_F(LanguageTest, TheSpokenGameSaysThePicturesNamesInThePlayersLanguage) {
    openGame("NoTimeLimit", 3);
    choose("de");
    int tiles = 0;
    engine.visitAll([&](engine::GameObject& object) {
        const auto* tile = object.getComponent<Tile>();
        // Passes over objects that are not tiles and tiles without a picture; the count at the end
        // shows that enough were really checked.
        if (!tile || !tile->_rawImage || !tile->_rawImage->picture) return true;
        const engine::Picture& picture = *tile->_rawImage->picture;
        const std::string english = spokenNameOf(picture);
        // Checked first because the lines below dereference the entry. ADD_FAILURE is used since
        // an ASSERT returns no value and would not compile in a lambda that returns bool.
        if (!engine.catalog()->find(english)) {
            ADD_FAILURE() << "no translation of " << english;
            return true;
        }
        // German writes its nouns with a capital: every animal's name differs from English.
        EXPECT_EQ(spokenNameIn(engine, picture), *engine.catalog()->find(english));
        EXPECT_NE(spokenNameIn(engine, picture), english);
        ++tiles;
        return true;
    });
    // Sixteen tiles with pictures are expected on this board; a lower count means the walk skipped
    // some or a name had no translation.
    EXPECT_EQ(tiles, 16);
}

}  // namespace
