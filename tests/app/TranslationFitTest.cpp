// Every text of the shipped languages fits its element at both text sizes, laid out by the
// renderer's own text cache with the shipped fonts; and those fonts have a glyph for every
// character of every catalog. A text fits when it needs no squeeze beyond the cache's own
// wrapping and shrinking, and a translation is drawn no smaller than its English text, or
// at four fifths of its size at least (shorter words are the translator's cure); a button's
// caption keeps clear of the button's sides.
//
// The pause card and the account card are looked at over their screens. Besides what the
// scenes make, the texts code writes into elements are tried in them: the
// trivia facts, the lose card's reasons, the download notes, the shop's owned offers, the
// picture sets' and languages' names, the two players' lines, the statistics' and replays'
// rows, the replay's pause button, the leaderboard's caption over a day's board, its empty
// board's hint and the line under its rows, the menu's line that says who is signed in.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/WindowAccountChooser.h"
#include "content/PictureSets.h"
#include "engine/Catalog.h"
#include "engine/FillIn.h"
#include "engine/KeyboardFocus.h"
#include "engine/Preferences.h"
#include "engine/sdl/SdlFonts.h"
#include "engine/sdl/SdlTextCache.h"
#include "engine/ui/Text.h"
#include "screens/Language.h"
#include "screens/ShowTriviaMsg.h"
#include "screens/TextSize.h"
#include "state/GameMode.h"
#include "support/ShippedAssets.h"
#include "tests/game/screens/MenuFixture.h"

namespace {

std::string pathOf(const engine::GameObject& object) {
    std::string path = object.name();
    for (const engine::GameObject* at = object.parent(); at; at = at->parent()) path = at->name() + "/" + path;
    return path;
}

// A software renderer on a surface of its own, with the shipped fonts: no window needed.
class Layout {
public:
    Layout() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        fonts_ = std::make_unique<engine::SdlFonts>(testsupport::shippedAssets(), log_);
        cache_ = std::make_unique<engine::SdlTextCache>(renderer_, *fonts_, log_);
    }
    ~Layout() {
        cache_.reset();
        fonts_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    struct Drawn {
        int size = -1;  ///< 0 when even the cache's smallest size leaves it outside the box, -1 when not drawn
        int width = 0;
    };
    /// The size `text` is drawn at in a box of `rect` (screen units, one pixel each), and how
    /// wide it is drawn.
    Drawn drawn(const std::string& text, const engine::Text& element, engine::Rect rect, float scale) {
        const int asked = std::max(1, static_cast<int>(std::lround(element.fontSize * scale)));
        const int w = std::max(1, static_cast<int>(std::lround(rect.w)));
        const int h = std::max(1, static_cast<int>(std::lround(rect.h)));
        const engine::TextTexture* drawn = cache_->get(text, asked, element.bold, element.align, w, h);
        if (!drawn) return {};
        return {drawn->width <= w && drawn->height <= h ? drawn->pixelSize : 0, drawn->width};
    }
    engine::SdlFonts& fonts() { return *fonts_; }

private:
    engine::Log log_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<engine::SdlFonts> fonts_;
    std::unique_ptr<engine::SdlTextCache> cache_;
};

struct Element {
    std::string path;
    engine::Rect rect;
    const engine::Text* text;
};

// How close a caption may come to its button's sides, in screen units.
constexpr float kButtonMargin = 12;

class TranslationFitTest : public menutest::MenuTest {
protected:
    TranslationFitTest() { engine.preferences().setString(language::kPreferenceKey, "en"); }

    std::vector<Element> elements() {
        std::vector<Element> all;
        engine.visitAll([&](engine::GameObject& object) {
            if (const auto* text = object.getComponent<engine::Text>()) {
                all.push_back({pathOf(object), engine::screenRectOf(object), text});
            }
            return true;
        });
        return all;
    }
    const Element* elementAt(const std::vector<Element>& all, const std::string& suffix) {
        for (const Element& e : all) {
            if (e.path.ends_with(suffix)) return &e;
        }
        return nullptr;
    }

    /// English texts that code writes into the element at the end of that path.
    std::vector<std::pair<std::string, std::vector<std::string>>> writtenTexts(bool inGame) {
        if (!inGame) {
            std::vector<std::string> sets, offers, notes;
            for (const auto& info : pictureSets()) sets.emplace_back(info.label);
            for (const char* offer : {"5 hints a board", "+10 seconds", "+5 moves"}) offers.emplace_back(offer);
            return {{"SettingPanel/PictureSet/Label", sets},
                    {"ShopPanel/HintBoost/Label", offers},
                    {"StatsPanel/NoTimeLimit/Summary", {"Played {}  Won {}  ({}%)  Best {}  Run {}"}},
                    {"StatsPanel/NoTimeLimit/Daily", {"Daily: played {}, won {}"}},
                    {"ReplaysPanel/Replay1/Board", {}},
                    {"MenuPanel/SignedIn", {"Not signed in", "Signed in as {}"}},
                    {"NoScores/Hint",
                     {"Win a level of this mode to be the first here", "Sign in to be on the leaderboard"}},
                    {"LeaderBoardPanel/OwnRank", {"You: #{}  with {}", "Sign in to be on the leaderboard"}}};
        }
        std::vector<std::string> facts;
        engine.visitAll([&](engine::GameObject& object) {
            if (const auto* trivia = object.getComponent<ShowTriviaMsg>()) facts = trivia->messages;
            return true;
        });
        return {{"TriviaScreen/Card/Message", facts},
                {"LoseScreen/LosePopUp/Reason", {"Out of moves", "Time's up"}},
                {"Header/Turn/Player", {"Player {}'s turn"}},
                {"Header/Turn/Scores", {"Player 1: {}   Player 2: {}"}},
                {"TwoPlayerResult/TwoPlayerCard/Outcome", {"Player 1 wins", "Player 2 wins", "Draw"}},
                {"TwoPlayerResult/TwoPlayerCard/Scores", {"Player 1: {}   Player 2: {}"}},
                {"Header/ReplayBar/ReplayPause/Label", {"Play", "Pause"}}};
    }

    Layout layout;
};

TEST_F(TranslationFitTest, EveryTranslatedTextFitsItsElementAtBothSizes) {
    struct Scene {
        const char* name;
        const char* mode;
    };
    int measured = 0;
    for (const Scene scene :
         {Scene{"MenuScene", nullptr}, Scene{"GameScene", "TimeChallenge"}, Scene{"GameScene", "LimitedTries"},
          Scene{"GameScene", "TwoPlayers"}, Scene{"MenuScene", "account card"}, Scene{"GameScene", "pause card"}}) {
        for (const char* size : {"normal", "large"}) {
            const float scale = std::string(size) == "large" ? textsize::kLargeScale : 1.0f;
            // English first: what each element's English text is drawn at.
            std::map<std::string, int> englishSizes;
            for (const char* code : {"en", "de", "es"}) {
                engine.preferences().setString(textsize::kPreferenceKey, size);
                engine.preferences().setString(language::kPreferenceKey, code);
                std::optional<app::WindowAccountChooser> chooser;
                if (std::string(scene.name) == "GameScene") {
                    openGame(scene.mode == std::string("pause card") ? "NoTimeLimit" : scene.mode, 10);
                    if (scene.mode == std::string("pause card")) press("Header/Pause");
                } else {
                    openMenu();
                    if (scene.mode) {
                        // The card with two accounts of this machine, over the menu.
                        chooser.emplace(engine);
                        chooser->choose(platform::AuthProvider::Facebook,
                                        {{platform::AuthProvider::Facebook, "1", "Ada Lovelace", "ada@example.org", ""},
                                         {platform::AuthProvider::Facebook, "2", "Bo", "bo@example.org", ""}},
                                        [](platform::AccountChoice) {});
                        engine.runFrame();
                        EXPECT_NE(engine.find("AccountChooser"), nullptr);
                    }
                }
                const auto all = elements();
                const auto check = [&](const std::string& path, const std::string& english, const std::string& shown,
                                       const engine::Text& element, engine::Rect rect) {
                    if (shown.empty()) return;
                    const auto [drawn, width] = layout.drawn(shown, element, rect, scale);
                    const int asked = static_cast<int>(std::lround(element.fontSize * scale));
                    const std::string key = path + "|" + english;
                    ++measured;
                    const std::string where = std::string(code) + " " + size + ": " + path + " \"" + shown + "\"";
                    ASSERT_GE(drawn, 0) << where << " cannot be drawn";
                    EXPECT_GT(drawn, 0) << where << " does not fit its element even at half size";
                    // A button's caption keeps clear of the button's rounded sides.
                    const engine::GameObject* holder = element.gameObject().parent();
                    if (holder && holder->getComponent<engine::Button>() && element.gameObject().name() == "Label") {
                        const engine::Rect button = engine::screenRectOf(*holder);
                        const float left = element.align == engine::TextAlign::Left    ? rect.x
                                           : element.align == engine::TextAlign::Right ? rect.x + rect.w - width
                                                                                       : rect.x + (rect.w - width) / 2;
                        const float margin = std::min(left - button.x, button.x + button.w - (left + width));
                        EXPECT_GE(margin, kButtonMargin)
                            << where << " comes " << margin << " px from its button's side";
                    }
                    if (std::string(code) == "en") {
                        englishSizes[key] = drawn;
                    } else if (englishSizes.count(key)) {
                        EXPECT_GE(drawn, std::min(englishSizes[key], asked * 4 / 5))
                            << where << " is drawn at " << drawn << " px of " << asked << ", English at "
                            << englishSizes[key];
                    }
                };
                for (const Element& e : all) {
                    const std::string english = e.text->source.empty() ? e.text->text : e.text->source;
                    check(e.path, english, e.text->text, *e.text, e.rect);
                }
                for (const auto& [suffix, texts] : writtenTexts(std::string(scene.name) == "GameScene")) {
                    const Element* e = elementAt(all, suffix);
                    ASSERT_NE(e, nullptr) << suffix;
                    for (const std::string& english : texts) {
                        // Numbers as wide as they get: two digits.
                        check(e->path, english, engine::fillIn(engine.translate(english), {"2", "16"}), *e->text,
                              e->rect);
                    }
                    if (suffix == "SettingPanel/PictureSet/Label") {
                        // The loading screen's notes, for one picture and for all.
                        const Element* note = elementAt(all, "LoadingPanel/Note");
                        ASSERT_NE(note, nullptr);
                        const std::pair<const char*, const char*> notes[] = {
                            {"{} picture could not be saved on this device: {}",
                             "{} pictures could not be saved on this device: {}"},
                            {"{} picture could not be downloaded in time. Check your connection and try again.",
                             "{} pictures could not be downloaded in time. Check your connection and try again."},
                            {"{} picture could not be downloaded. Check your connection and try again.",
                             "{} pictures could not be downloaded. Check your connection and try again."}};
                        for (const auto& [one, many] : notes) {
                            for (unsigned long n : {1UL, 32UL}) {
                                const std::string shown =
                                    engine::fillIn(engine.translatePlural(one, many, n),
                                                   {std::to_string(n), "No space left on device."});
                                check(note->path, std::string(one) + std::to_string(n), shown, *note->text, note->rect);
                            }
                        }
                    }
                    if (suffix == "ReplaysPanel/Replay1/Board") {
                        // A replay's row: each mode's name with a date or the last level, and
                        // the longest result there is.
                        const Element* result = elementAt(all, "ReplaysPanel/Replay1/Result");
                        ASSERT_NE(result, nullptr);
                        for (const GameMode* mode : kGameModes) {
                            const std::string title = engine.translate(mode->title);
                            check(e->path, std::string(mode->title) + "·date",
                                  engine::fillIn(engine.translate("{} · {}"), {title, "2026-12-25"}), *e->text,
                                  e->rect);
                            check(e->path, std::string(mode->title) + "·level",
                                  engine::fillIn(engine.translate("{} · level {}"), {title, "10"}), *e->text, e->rect);
                        }
                        for (const auto& [one, many] :
                             {std::pair{"Won · score {} · {} press", "Won · score {} · {} presses"},
                              std::pair{"Lost · score {} · {} press", "Lost · score {} · {} presses"}}) {
                            check(result->path, one,
                                  engine::fillIn(engine.translatePlural(one, many, 188), {"16777216", "188"}),
                                  *result->text, result->rect);
                        }
                    }
                    if (suffix == "ShopPanel/HintBoost/Label") {
                        // Owned, the caption sits right of the tick: a narrower box.
                        engine::Rect owned = e->rect;
                        owned.x += 92;
                        owned.w -= 92 + 24;
                        for (const std::string& offer : texts) {
                            const std::string shown =
                                engine::fillIn(engine.translate("Owned: {}"), {engine.translate(offer)});
                            check(e->path + "(owned)", "Owned: " + offer, shown, *e->text, owned);
                        }
                    }
                }
                if (chooser) {
                    // What the card says when the new account's name or address will not do.
                    const Element* message = elementAt(all, "AccountChooser/Card/Message");
                    ASSERT_NE(message, nullptr);
                    for (const char* english :
                         {"Type a name for the account", "That e-mail address does not look right"}) {
                        check(message->path, english, engine.translate(english), *message->text, message->rect);
                    }
                }
                if (std::string(scene.name) == "MenuScene") {
                    // The leaderboard's caption over a day's board: a whole date and each mode.
                    const Element* caption = elementAt(all, "LeaderBoardPanel/ModeName");
                    ASSERT_NE(caption, nullptr);
                    for (const char* title : {"Relax", "Beat the clock", "Count your moves"}) {
                        const std::string shown = engine::fillIn(engine.translate("Daily board {}: {}"),
                                                                 {"2026-12-25", engine.translate(title)});
                        check(caption->path, std::string("Daily board: ") + title, shown, *caption->text,
                              caption->rect);
                    }
                }
            }
        }
    }
    EXPECT_GT(measured, 500);
}

TEST_F(TranslationFitTest, EveryTextIsDrawnLargerAtTheLargeTextSize) {
    for (const char* code : {"en", "de", "es"}) {
        for (const char* scene : {"MenuScene", "GameScene"}) {
            engine.preferences().setString(language::kPreferenceKey, code);
            std::map<std::string, int> normalSizes;
            for (const char* size : {"normal", "large"}) {
                engine.preferences().setString(textsize::kPreferenceKey, size);
                const float scale = std::string(size) == "large" ? textsize::kLargeScale : 1.0f;
                if (std::string(scene) == "GameScene") {
                    openGame("LimitedTries", 10);
                } else {
                    openMenu();
                }
                for (const Element& e : elements()) {
                    if (e.text->text.empty()) continue;
                    const int drawn = layout.drawn(e.text->text, *e.text, e.rect, scale).size;
                    if (std::string(size) == "normal") {
                        normalSizes[e.path] = drawn;
                    } else if (normalSizes.count(e.path)) {
                        EXPECT_GT(drawn, normalSizes[e.path])
                            << code << ": " << e.path << " \"" << e.text->text << "\" stays at " << drawn << " px";
                    }
                }
            }
        }
    }
}

TEST_F(TranslationFitTest, TheShippedFontsHaveEveryCharacterOfEveryCatalog) {
    for (const char* code : {"de", "es"}) {
        const auto bytes = testsupport::shippedAssets().read(std::string("Locale/") + code + ".mo");
        ASSERT_TRUE(bytes) << code;
        std::string error;
        const auto catalog = engine::Catalog::fromMo(*bytes, error);
        ASSERT_TRUE(catalog) << error;
        for (bool bold : {false, true}) {
            TTF_Font* font = layout.fonts().font(40, bold);
            ASSERT_NE(font, nullptr);
            for (const auto& [original, forms] : catalog->entries()) {
                for (const std::string& form : forms) {
                    // The characters of the UTF-8 text, one by one.
                    for (std::size_t i = 0; i < form.size();) {
                        const auto lead = static_cast<unsigned char>(form[i]);
                        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                        Uint32 codepoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
                        for (std::size_t k = 1; k < length && i + k < form.size(); ++k) {
                            codepoint = (codepoint << 6) | (static_cast<unsigned char>(form[i + k]) & 0x3F);
                        }
                        i += length;
                        if (codepoint == '\n') continue;
                        EXPECT_TRUE(TTF_GlyphIsProvided32(font, codepoint))
                            << code << (bold ? " bold" : "") << ": U+" << std::hex << codepoint << " in \"" << form
                            << "\"";
                    }
                }
            }
        }
    }
}

}  // namespace
