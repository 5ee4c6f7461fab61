// "MenuScene": the game's first scene. Laid out for a 720 x 1280 portrait screen, y down.
// Panels, in the order they are drawn (later ones over earlier ones):
//
//   LoadingPanel        the title and the picture-download bar; shown at start
//   SignInPanel         Google, Facebook, or play without signing in
//   MenuPanel           Play, Settings, Shop, Leaderboard, Share
//   ModeSelectionPanel  the three modes
//   Mode1..3LevelSelection, LevelSelection   ten level buttons with their stars
//   SettingPanel, ShopPanel, LeaderBoardPanel   over the menu
//
// Root objects come in this order because creation steps run in scene order: the data
// controller takes its tree references before the screen controller asks it for the boosts.

#include <string>
#include <utility>
#include <vector>

#include "accounts/FacebookHandller.h"
#include "accounts/FirebaseAuthHandler.h"
#include "accounts/GoogleSignInHandler.h"
#include "content/DownloadTextures.h"
#include "content/FirebaseHandler.h"
#include "content/PictureSets.h"
#include "data/DataController.h"
#include "data/DatabaseManager.h"
#include "data/ReadDatabase.h"
#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/FillIn.h"
#include "engine/Picture.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "scenes/BoostOwnedMark.h"
#include "scenes/EmptyLeaderboardNote.h"
#include "scenes/GamePictures.h"
#include "scenes/HistoryPanels.h"
#include "scenes/LeaderboardContent.h"
#include "scenes/MenuPictures.h"
#include "scenes/MenuScene.h"
#include "scenes/ModePictures.h"
#include "scenes/PadlockWhileLocked.h"
#include "scenes/SceneKit.h"
#include "scenes/SignInLockReason.h"
#include "scenes/SignedInLine.h"
#include "scenes/Toast.h"
#include "screens/Language.h"
#include "screens/LevelInfo.h"
#include "screens/LevelSelectionInfo.h"
#include "screens/LoadingActivation.h"
#include "screens/LoginInfo.h"
#include "screens/ParentalGate.h"
#include "screens/SettingsPanel.h"
#include "screens/SoundManager.h"
#include "screens/TextSize.h"
#include "screens/UIHandller.h"
#include "services/BoostShop.h"
#include "services/NativeShareHandler.h"
#include "services/SendNotification.h"
#include "state/GameMode.h"
#include "state/Globals.h"
#include "state/LevelTable.h"

namespace scenes {

namespace {

using engine::Color;
using engine::english;
using engine::GameObject;
using engine::Rect;
using namespace kit;

constexpr Rect kScreen{0, 0, engine::kScreenWidth, engine::kScreenHeight};
constexpr Color kSky = Color::rgb(214, 234, 255);
constexpr Color kLocked = Color::rgb(214, 214, 228);
// The sign-in buttons in their providers' usual light and blue.
constexpr Color kGoogleButton = Color::rgb(232, 238, 255);
constexpr Color kFacebookButton = Color::rgb(66, 103, 178);

// How each mode looks in the menu; its button and carousel picture are named by the mode.
struct ModeLook {
    // Points at the shared GameMode object, so names and titles are read from there and not
    // repeated in this table.
    const GameMode* mode;
    const char* panel;  // its level panel
    const char* subtitle;
    Color color;
    ModeSign sign;
};

// The order matters: buildMenuScene picks entries by index for the level panels and the carousel.
// The texts are the English sources, which are translated when they are shown.
const ModeLook kModes[] = {
    {&GameMode::NoTimeLimit, "Mode1LevelSelection", english("No time limit"), kRelaxColor, ModeSign::Leaf},
    {&GameMode::TimeChallenge, "Mode2LevelSelection", english("Find every pair in time"), kClockColor, ModeSign::Clock},
    {&GameMode::LimitedTries, "Mode3LevelSelection", english("A budget of turns"), kStepsColor, ModeSign::Footprints},
};

// Two players have no sign of their own to draw: their button carries a large "2".
const ModeLook kTwoPlayersLook{&GameMode::TwoPlayers, "TwoPlayersLevelSelection", english("Share one device"),
                               Color::rgb(214, 196, 250), ModeSign::Leaf};

// Renames the given picture itself, not a copy. The carousel therefore passes in pictures from its
// own modeLogo calls and leaves the ones shared through logoOf alone.
std::shared_ptr<engine::Picture> named(std::shared_ptr<engine::Picture> picture, const std::string& name) {
    picture->setName(name);
    return picture;
}

// The menu's pictures are drawn once a run; every load of the menu shows the same ones.
struct MenuPictures {
    std::shared_ptr<engine::Picture> unlitStar, litStar, padlock, emblem, ownedTick;
};

const MenuPictures& menuPictures() {
    static const MenuPictures pictures{starPicture(Color::rgb(236, 236, 244)), starPicture(Color::rgb(255, 200, 60)),
                                       padlockPicture(), tileBack(), checkBadgePicture(kAccent)};
    return pictures;
}

// The menu's pictures are drawn once a run; every load of the menu shows the same ones.
const std::shared_ptr<engine::Picture>& logoOf(ModeSign sign) {
    static const std::shared_ptr<engine::Picture> logos[] = {modeLogo(ModeSign::Leaf), modeLogo(ModeSign::Clock),
                                                             modeLogo(ModeSign::Footprints)};
    // The indices must follow the order of the array above. Any sign other than Leaf or Clock gets
    // the footprints.
    return logos[sign == ModeSign::Leaf ? 0 : sign == ModeSign::Clock ? 1 : 2];
}

// Shows the carousel's mode in words under its picture; the carousel itself only swaps pictures.
// While the panel shows a day's board instead, the picture and caption are that board's mode
// and the caption names its day; the arrows go on from where the carousel stood.
class ModeCaption : public engine::Component {
public:
    // The scene builder fills these four handles at different moments: the image and caption while
    // it builds the leaderboard panel, the board once its handler exists, and the screen last,
    // after the screen controller is made. That is why update tests each of them before use.
    engine::Handle<engine::Image> image;
    engine::Handle<engine::Text> caption;
    engine::Handle<LeaderBoardHandller> board;
    engine::Handle<UIHandller> screen;  // its carousel's pictures

protected:
    void update() override {
        if (!caption) return;
        // A day's board takes precedence over the carousel. Without a board, or when the place
        // shown has no day mode, the pointer is null and the carousel's picture decides the
        // caption.
        if (const GameMode* dayMode = board ? board->shownPlace().dayMode() : nullptr) {
            if (image && screen) {
                // The dictionary is searched by the mode's carousel picture name. If there is no
                // such entry, the image keeps what it had and the caption is still written.
                const auto picture = screen->dict.find(std::string(dayMode->carouselPicture));
                if (picture != screen->dict.end()) image->picture = picture->second;
            }
            // TRANSLATORS: the leaderboard's caption over a day's board: its date (YYYY-MM-DD), then its mode.
            const std::string line = engine().translate("Daily board {}: {}");
            // The pattern is translated before the date and the mode's title are filled in, so a
            // translation is looked up for the fixed pattern and not for each date.
            caption->text = engine::fillIn(line, {board->shownPlace().date(), engine().translate(dayMode->title)});
            // Leaving here keeps the carousel lookup below from replacing the day's caption with
            // the bare mode title.
            return;
        }
        if (!image || !image->picture) return;
        for (const auto& look : kModes) {
            // The picture's name is the link back to its mode, so it must equal carouselPicture
            // exactly. A picture with another name leaves the caption as it was.
            if (image->picture->name() == look.mode->carouselPicture)
                caption->text = engine().translate(look.mode->title);
        }
    }
};

// Creates a panel the size of the screen and hides it at once, so that building many of them
// leaves the loading panel in view.
GameObject& fullPanel(GameObject& parent, const std::string& name, Color color) {
    GameObject& object = panel(parent, name, kScreen, color);
    object.setActive(false);
    return object;
}

void title(GameObject& parent, const std::string& value, float y = 110) {
    text(parent, "Title", {0, y, 720, 90}, value, 60, true);
}

// The level buttons of one mode: level 1 open, the others locked, no stars lit.
std::vector<engine::Handle<GameObject>> levelButtons(GameObject& panelObject, Color color) {
    auto& grid = panelObject.addChild("Levels");
    grid.rect = {40, 290, 640, 740};
    auto& layout = grid.addComponent<engine::GridLayout>();
    layout.cellSize = {196, 170};
    layout.spacing = {16, 18};
    layout.columns = 3;
    const auto& unlit = menuPictures().unlitStar;
    const auto& lit = menuPictures().litStar;
    const auto& padlock = menuPictures().padlock;
    std::vector<engine::Handle<GameObject>> buttons;
    for (const auto& level : kLevelTable) {
        const bool open = level.level == 1;
        GameObject& object = panel(grid, std::string(level.buttonName), {0, 0, 196, 170}, open ? color : kLocked, 28);
        object.getComponent<engine::Image>()->color = color;
        object.addComponent<engine::Button>().pressable = open;
        engine::Text& number = text(object, "Text", {0, 20, 196, 80}, std::to_string(level.level), 60, true);
        number.gameObject().setActive(open);
        // Where the number will be, a padlock until the level opens.
        auto& lock = object.addChild("Padlock");
        lock.rect = {63, 18, 70, 70};
        lock.addComponent<engine::Image>().picture = padlock;
        auto& lockFollows = object.addComponent<PadlockWhileLocked>();
        lockFollows.padlock = &lock;
        lockFollows.number = &number.gameObject();
        auto& info = object.addComponent<LevelInfo>();
        for (int s = 0; s < 3; ++s) {
            auto& holder = object.addChild("Star" + std::to_string(s + 1));
            holder.rect = {23.0f + static_cast<float>(s) * 52, 108, 46, 46};
            holder.addComponent<engine::Image>().picture = unlit;
            auto& star = holder.addChild("Lit");
            star.rect = {0, 0, 46, 46};
            star.addComponent<engine::Image>().picture = lit;
            star.setActive(false);
            info.stars.emplace_back(&holder);
        }
        buttons.emplace_back(&object);
    }
    return buttons;
}

// Builds one mode's level panel from its look and fills a LevelSelectionInfo with the parts it
// shows: the two figures, the buttons and the footer sign. The caller can pass null for buttonsOut
// when it has no use for the button list.
GameObject& levelPanel(GameObject& canvas, const ModeLook& look, std::vector<engine::Handle<GameObject>>* buttonsOut) {
    GameObject& object = fullPanel(canvas, look.panel, kSky);
    title(object, std::string(look.mode->title), 60);
    auto& info = object.addComponent<LevelSelectionInfo>();
    GameObject& stats = panel(object, "Stats", {110, 170, 500, 100}, kChip, 24);
    text(stats, "LevelLabel", {20, 10, 220, 30}, english("LEVEL"), 22);
    info.level = &text(stats, "Level", {20, 40, 220, 55}, "0", 40, true);
    text(stats, "ScoreLabel", {260, 10, 220, 30}, english("SCORE"), 22);
    info.Score = &text(stats, "Score", {260, 40, 220, 55}, "0", 40, true);
    info.Levels = levelButtons(object, look.color);
    auto& footer = object.addChild("Footer");
    // The mode's sign keeps clear of the grid above and of Back and Home below.
    footer.rect = {315, 1042, 90, 90};
    // The footer image gets no picture here. The component receives it together with the logos of
    // the three modes.
    info.footer = &footer.addComponent<engine::Image>();
    info.noTimeLimit = logoOf(ModeSign::Leaf);
    info.timeChallenge = logoOf(ModeSign::Clock);
    info.limitedtries = logoOf(ModeSign::Footprints);
    // "Back" and "Home" are the panel's own children: the dispatcher reads the panel's name.
    button(object, "Back", {40, 1160, 300, 90}, english("Back"), kChip);
    button(object, "Home", {380, 1160, 300, 90}, english("Home"), kChip);
    if (buttonsOut) *buttonsOut = info.Levels;
    return object;
}

// Two players may pick any level's grid: every button is open, and no stars are shown.
GameObject& twoPlayersLevelPanel(GameObject& canvas) {
    // Built apart from levelPanel because it has no LevelSelectionInfo, no stars or padlocks and
    // no score. The grid uses the same measures, so boards sit in the same places in each mode.
    GameObject& object = fullPanel(canvas, kTwoPlayersLook.panel, kSky);
    title(object, std::string(kTwoPlayersLook.mode->title), 60);
    text(object, "Subtitle", {0, 180, 720, 50}, english("Pick a board"), 34);
    auto& grid = object.addChild("Levels");
    grid.rect = {40, 290, 640, 740};
    auto& layout = grid.addComponent<engine::GridLayout>();
    layout.cellSize = {196, 170};
    layout.spacing = {16, 18};
    layout.columns = 3;
    for (const auto& level : kLevelTable) {
        // The buttons bear the same names as those in the other modes' panels, so a button's name
        // alone does not tell which mode was meant; the panel around it does.
        GameObject& levelButton = panel(grid, std::string(level.buttonName), {0, 0, 196, 170}, kCard, 28);
        levelButton.addComponent<engine::Button>();
        text(levelButton, "Text", {0, 30, 196, 80}, std::to_string(level.level), 60, true);
    }
    button(object, "Back", {40, 1160, 300, 90}, english("Back"), kChip);
    button(object, "Home", {380, 1160, 300, 90}, english("Home"), kChip);
    return object;
}

// Returns the dimmed screen, not the card. Children that callers add to the result are placed in
// screen coordinates and must be kept within the card's rectangle by hand, while the title is a
// child of the card and placed relative to it.
GameObject& overlay(GameObject& canvas, const std::string& name, const std::string& heading, Rect card) {
    GameObject& object = dimmedScreen(canvas, name);
    GameObject& box = panel(object, "Card", card, kCard, 32);
    text(box, "Title", {0, 30, card.w, 70}, heading, 48, true);
    return object;
}

// The settings card's rows: a label on the left, a button on the right.
constexpr float kSettingRowHeight = 90;
// Rows of 90 units every 98 leave a gap of 8 between one button and the next.
constexpr float kSettingRowStep = 98;

// A switch with two faces, one shown: pressing the shown face flips the setting and the faces.
void settingSwitch(GameObject& parent, const std::string& label, float y, engine::Handle<GameObject>& on,
                   engine::Handle<GameObject>& off, const std::function<void(bool)>& set) {
    // The label doubles as the stem of the object names: "Sound" gives "SoundLabel", "SoundOn" and
    // "SoundOff". The names stay English whatever language the caption is shown in, and changing a
    // label renames these objects.
    text(parent, label + "Label", {100, y + 15, 260, 60}, label, 40, true);
    GameObject& onFace =
        button(parent, label + "On", {380, y, 240, kSettingRowHeight}, english("On"), Color::rgb(120, 200, 160));
    GameObject& offFace = button(parent, label + "Off", {380, y, 240, kSettingRowHeight}, english("Off"), kLocked);
    // The two references are fields of the settings panel, which thereby gets hold of both faces.
    // This function hides neither of them, although they share one rectangle.
    on = &onFace;
    off = &offFace;
    // The press actions outlive this call, so they capture copies of these handles and of set, not
    // the references that are gone when the function returns.
    engine::Handle<GameObject> onHandle(&onFace), offHandle(&offFace);
    onFace.getComponent<engine::Button>()->addPressAction([set, onHandle, offHandle] {
        set(true);
        onHandle->setActive(false);
        offHandle->setActive(true);
    });
    offFace.getComponent<engine::Button>()->addPressAction([set, onHandle, offHandle] {
        set(false);
        offHandle->setActive(false);
        onHandle->setActive(true);
    });
}

// Text size: the shown face names the size in use; pressing it takes the other one.
void textSizeSwitch(GameObject& parent, float y, SettingsPanel& settingsPanel) {
    text(parent, "TextSizeLabel", {100, y + 15, 260, 60}, english("Text"), 40, true);
    GameObject& normal = button(parent, "TextNormal", {380, y, 240, kSettingRowHeight}, english("Normal"), kLocked);
    GameObject& large =
        button(parent, "TextLarge", {380, y, 240, kSettingRowHeight}, english("Large"), Color::rgb(120, 200, 160));
    // Unlike the on and off switches, this one picks its first face here, from the size already in
    // force.
    const bool isLarge = textsize::isLarge(parent.engine());
    normal.setActive(!isLarge);
    large.setActive(isLarge);
    settingsPanel.TextNormal = &normal;
    settingsPanel.TextLarge = &large;
    engine::Handle<GameObject> normalHandle(&normal), largeHandle(&large);
    // One action serves both faces, so the size and the faces change together. It is captured by
    // value, handles included, because the presses come after this function has returned.
    const auto choose = [normalHandle, largeHandle](bool toLarge) {
        if (!normalHandle || !largeHandle) return;
        textsize::choose(normalHandle->engine(), toLarge);
        normalHandle->setActive(!toLarge);
        largeHandle->setActive(toLarge);
    };
    // The face names the present size, hence the crossed arguments: pressing "Normal" asks for
    // large text, and pressing "Large" asks for normal.
    normal.getComponent<engine::Button>()->addPressAction([choose] { choose(true); });
    large.getComponent<engine::Button>()->addPressAction([choose] { choose(false); });
}

// The picture set (pressing the button takes the next set) and the folder of "My photos",
// typed into the field and kept with "Use".
void picturesSetting(GameObject& parent, float y, SettingsPanel& settingsPanel) {
    text(parent, "PicturesLabel", {100, y + 15, 260, 60}, english("Pictures"), 40, true);
    GameObject& choice =
        button(parent, "PictureSet", {380, y, 240, kSettingRowHeight}, english("Animals"), Color::rgb(120, 200, 160));
    settingsPanel.PictureSetLabel = choice.findChild("Label")->getComponent<engine::Text>();
    engine::Handle<SettingsPanel> handle(&settingsPanel);
    choice.getComponent<engine::Button>()->addPressAction([handle] {
        if (handle) handle->NextPictureSet();
    });
    text(parent, "PhotoFolderLabel", {100, y + 98, 520, 40}, english("Folder of my photos"), 30);
    GameObject& box = panel(parent, "PhotoFolder", {100, y + 140, 520, 70}, Color::rgb(255, 255, 255), 16);
    auto& field = box.addComponent<engine::TextField>();
    field.placeholderSource = english("Type a folder's path");
    field.placeholder = parent.engine().translate(field.placeholderSource);
    field.maxLength = 1024;
    engine::Handle<engine::TextField> fieldHandle(&field);
    box.addComponent<engine::Button>().addPressAction([fieldHandle] {
        if (fieldHandle) fieldHandle->focusIn();
    });
    settingsPanel.PhotoFolderField = &field;
    GameObject& use = button(parent, "UsePhotoFolder", {320, y + 218, 300, 66}, english("Use"), kSecondary);
    use.getComponent<engine::Button>()->addPressAction([handle] {
        if (handle) handle->UsePhotoFolder();
    });
}

// The language: pressing the button takes the next choice (automatic, then each language).
void languageSetting(GameObject& parent, float y, SettingsPanel& settingsPanel) {
    text(parent, "LanguageLabel", {100, y + 15, 260, 60}, english("Language"), 40, true);
    GameObject& choice = button(parent, "Language", {380, y, 240, kSettingRowHeight}, "", Color::rgb(120, 200, 160));
    // The panel writes the caption: the choice in force, named in its own language.
    engine::Text* caption = choice.findChild("Label")->getComponent<engine::Text>();
    // The source is the English text a caption is translated from. This caption is a language's
    // own name, so it has no source and the text is set directly.
    caption->source.clear();
    caption->text = language::displayName(parent.engine(), language::chosen(parent.engine()));
    settingsPanel.LanguageLabel = caption;
    engine::Handle<SettingsPanel> handle(&settingsPanel);
    choice.getComponent<engine::Button>()->addPressAction([handle] {
        if (handle) handle->NextLanguage();
    });
}

// The loading screen: the bar the picture check fills, its note, the skip and the retry.
struct LoadingScreen {
    GameObject* panel;
    engine::Button* skip;
    GameObject* skipHint;
    GameObject* playAnyway;
};

LoadingScreen loadingPanel(GameObject& canvas, FirebaseHandler& pictures) {
    GameObject& loading = panel(canvas, "LoadingPanel", kScreen, Color::rgb(255, 255, 255, 0));
    auto& loadingEmblem = loading.addChild("Emblem");
    loadingEmblem.rect = {300, 230, 120, 120};
    loadingEmblem.addComponent<engine::Image>().picture = menuPictures().emblem;
    text(loading, "Title", {0, 380, 720, 130}, english("Lumapip"), 110, true);
    text(loading, "Subtitle", {0, 520, 720, 60}, english("Find the pairs"), 40);
    GameObject& bar = panel(loading, "LoadingBar", {110, 760, 500, 36}, Color::rgb(255, 255, 255, 0.8f), 18);
    auto* fill = panel(bar, "fill", {0, 0, 500, 36}, kAccent, 18).getComponent<engine::Image>();
    fill->fillAmount = 0;
    engine::Text& loadingNote = text(loading, "Note", {60, 820, 600, 120}, "", 30);
    // Under the bar while a press may skip it; the note above only speaks of a download.
    engine::Text& skipHint = text(loading, "SkipHint", {60, 816, 600, 44}, english("Tap to skip"), 30);
    skipHint.color = kNote;
    skipHint.gameObject().setActive(false);
    GameObject& retry = button(loading, "Retry", {60, 960, 290, 100}, english("Retry"));
    retry.setActive(false);
    GameObject& playAnyway = button(loading, "PlayAnyway", {370, 960, 290, 100}, english("Play anyway"));
    playAnyway.setActive(false);
    // A press anywhere on the loading screen, or any key, skips the timed bar once the
    // pictures are all in; during a download the screen takes no such press.
    auto& skipLoading = loading.addComponent<engine::Button>();
    skipLoading.pressable = false;
    skipLoading.pressedByAnyKey = true;
    pictures.loadingBar = &bar;
    pictures.loadingNote = &loadingNote;
    pictures.retryButton = &retry;
    pictures.continueButton = &playAnyway;
    engine::Handle<FirebaseHandler> picturesHandle(&pictures);
    retry.getComponent<engine::Button>()->addPressAction(
        [picturesHandle] { picturesHandle->DownloadPngsFromFirebase(); });
    return {&loading, &skipLoading, &skipHint.gameObject(), &playAnyway};
}

// The sign-in card: its two kinds of account, why one may be greyed, and "Just play".
struct SignInCard {
    GameObject* panel;
    GameObject* google;
    GameObject* facebook;
    GameObject* skip;
};

SignInCard signInPanel(GameObject& canvas) {
    GameObject& signIn = overlay(canvas, "SignInPanel", english("Welcome!"), {60, 300, 600, 700});
    text(*signIn.findChild("Card"), "Why", {40, 110, 520, 90}, english("Sign in to keep your stars on every device"),
         30);
    GameObject& google =
        button(signIn, "GoogleSignIn", {110, 520, 500, 100}, english("Sign in with Google"), kGoogleButton);
    GameObject& facebook =
        button(signIn, "FacebookSignIn", {110, 670, 500, 100}, english("Sign in with Facebook"), kFacebookButton);
    facebook.findChild("Label")->getComponent<engine::Text>()->color = Color::rgb(255, 255, 255);
    // A greyed button says why under it: one device keeps to the kind it signed in with.
    engine::Text& googleReason =
        text(signIn, "GoogleLockedReason", {66, 624, 588, 44}, english("This device used Facebook before"), 24);
    engine::Text& facebookReason =
        text(signIn, "FacebookLockedReason", {66, 774, 588, 44}, english("This device used Google before"), 24);
    for (engine::Text* reason : {&googleReason, &facebookReason}) {
        reason->color = kNote;
        reason->gameObject().setActive(false);
    }
    auto& lockReason = signIn.addComponent<SignInLockReason>();
    lockReason.googleSignIn = google.getComponent<engine::Button>();
    lockReason.googleReason = &googleReason.gameObject();
    lockReason.facebookSignIn = facebook.getComponent<engine::Button>();
    lockReason.facebookReason = &facebookReason.gameObject();
    GameObject& skip = button(signIn, "Continue", {160, 850, 400, 100}, english("Just play"));
    auto& loginInfo = signIn.addComponent<LoginInfo>();
    loginInfo.GoogleSignIn = google.getComponent<engine::Button>();
    loginInfo.FacebookSignIn = facebook.getComponent<engine::Button>();
    return {&signIn, &google, &facebook, &skip};
}

// The main menu: the emblem, who is signed in, and its five buttons.
GameObject& menuPanel(GameObject& canvas, const std::shared_ptr<engine::Picture>& sky) {
    // The menu covers the loading screen, which stays shown beneath it.
    GameObject& menu = fullPanel(canvas, "MenuPanel", kCard);
    menu.getComponent<engine::Image>()->picture = sky;
    auto& menuEmblem = menu.addChild("Emblem");
    menuEmblem.rect = {310, 80, 100, 100};
    menuEmblem.addComponent<engine::Image>().picture = menuPictures().emblem;
    text(menu, "Title", {0, 200, 720, 130}, english("Lumapip"), 110, true);
    engine::Text& signedIn = text(menu, "SignedIn", {60, 360, 600, 50}, "", 30);
    signedIn.color = kNote;
    menu.addComponent<SignedInLine>().line = &signedIn;
    const char* menuButtons[][2] = {{"Play", english("Play")},
                                    {"Settings", english("Settings")},
                                    {"Shop", english("Shop")},
                                    {"Leaderboard", english("Leaderboard")},
                                    {"Share", english("Share")}};
    float y = 470;
    for (const auto& [name, caption] : menuButtons) {
        button(menu, name, {160, y, 400, 110}, caption, std::string(name) == "Play" ? kButton : kCard);
        y += 135;
    }

    return menu;
}

// The choice of a mode, each with its sign and a line on what it asks of the player.
GameObject& modeSelectionPanel(GameObject& canvas, const std::shared_ptr<engine::Picture>& sky) {
    GameObject& modes = fullPanel(canvas, "ModeSelectionPanel", kCard);
    modes.getComponent<engine::Image>()->picture = sky;
    title(modes, english("Choose a mode"));
    float y = 260;
    for (const ModeLook* look : {&kModes[0], &kModes[1], &kModes[2], &kTwoPlayersLook}) {
        GameObject& choice = button(modes, std::string(look->mode->name), {70, y, 580, 175},
                                    std::string(look->mode->title), look->color);
        choice.findChild("Label")->rect = {170, 32, 390, 70};
        text(choice, "Subtitle", {170, 102, 390, 50}, look->subtitle, 28);
        if (look == &kTwoPlayersLook) {
            text(choice, "Logo", {30, 22, 130, 130}, "2", 110, true);
        } else {
            auto& sign = choice.addChild("Logo");
            sign.rect = {30, 22, 130, 130};
            sign.addComponent<engine::Image>().picture = logoOf(look->sign);
        }
        y += 195;
    }
    button(modes, "Home", {210, 1060, 300, 90}, english("Home"), kChip);

    return modes;
}

// The settings, a row each, over the menu.
GameObject& settingPanel(GameObject& canvas) {
    GameObject& settings = overlay(canvas, "SettingPanel", english("Settings"), {60, 40, 600, 1200});
    auto& settingsPanel = settings.addComponent<SettingsPanel>();
    engine::Handle<SettingsPanel> settingsHandle(&settingsPanel);
    float row = 140;
    const auto nextRow = [&row] { return std::exchange(row, row + kSettingRowStep); };
    settingSwitch(settings, english("Sound"), nextRow(), settingsPanel.SoundOn, settingsPanel.SoundOff,
                  [settingsHandle](bool status) { settingsHandle->SetSound(status); });
    settingSwitch(settings, english("Music"), nextRow(), settingsPanel.MusicOn, settingsPanel.MusicOff,
                  [settingsHandle](bool status) { settingsHandle->SetMusic(status); });
    // Off is the reduce-motion setting: tiles turn without flipping.
    settingSwitch(settings, english("Motion"), nextRow(), settingsPanel.MotionOn, settingsPanel.MotionOff,
                  [settingsHandle](bool status) { settingsHandle->SetMotion(status); });
    textSizeSwitch(settings, nextRow(), settingsPanel);
    settingSwitch(settings, english("Speak"), nextRow(), settingsPanel.SpeakOn, settingsPanel.SpeakOff,
                  [settingsHandle](bool status) { settingsHandle->SetSpeak(status); });
    // Its faces are named "GateOn" and "GateOff"; the label says what it is for.
    settingSwitch(settings, "Gate", nextRow(), settingsPanel.GateOn, settingsPanel.GateOff,
                  [settingsHandle](bool status) { settingsHandle->SetGate(status); });
    engine::Text* gateLabel = settings.findChild("GateLabel")->getComponent<engine::Text>();
    // Two words that may take two lines, so that the large text size makes them larger too.
    gateLabel->gameObject().rect = {100, gateLabel->gameObject().rect.y - 15, 260, kSettingRowHeight};
    gateLabel->fontSize = 30;
    gateLabel->source = english("Grown-ups only");
    gateLabel->text = canvas.engine().translate(gateLabel->source);
    languageSetting(settings, nextRow(), settingsPanel);
    picturesSetting(settings, nextRow(), settingsPanel);
    button(settings, "Back", {100, 1145, 240, 90}, english("Back"), kSecondary);
    button(settings, "Home", {380, 1145, 240, 90}, english("Home"), kSecondary);

    return settings;
}

// The shop's three boosts, each ticked once owned.
GameObject& shopPanel(GameObject& canvas) {
    GameObject& shop = overlay(canvas, "ShopPanel", english("Shop"), {60, 280, 600, 720});
    auto& boosts = shop.addComponent<BoostShop>();
    engine::Handle<BoostShop> shopHandle(&boosts);
    const struct {
        const char* name;
        const char* caption;
        void (BoostShop::*grant)();
        const bool* owned;
    } offers[] = {{"HintBoost", english("5 hints a board"), &BoostShop::GrantHintBoost, &Globals::isHintIncreased},
                  {"TimeBoost", english("+10 seconds"), &BoostShop::GrantTimeBoost, &Globals::istimeIncrease},
                  {"MovesBoost", english("+5 moves"), &BoostShop::GrantMovesBoost, &Globals::ismoveIncrease}};
    const auto& ownedTick = menuPictures().ownedTick;
    float y = 420;
    for (const auto& offer : offers) {
        GameObject& item = button(shop, offer.name, {120, y, 480, 110}, offer.caption);
        item.getComponent<engine::Button>()->addPressAction(
            [shopHandle, grant = offer.grant] { ((*shopHandle).*grant)(); });
        auto& tick = item.addChild("OwnedTick");
        tick.rect = {24, 25, 60, 60};
        tick.addComponent<engine::Image>().picture = ownedTick;
        auto& mark = item.addComponent<BoostOwnedMark>();
        mark.owned = offer.owned;
        mark.offer = offer.caption;
        mark.caption = item.findChild("Label")->getComponent<engine::Text>();
        mark.tick = &tick;
        mark.ownedColor = kOwned;
        y += 140;
    }
    button(shop, "Back", {100, 860, 240, 90}, english("Back"), kSecondary);
    button(shop, "Home", {380, 860, 240, 90}, english("Home"), kSecondary);

    return shop;
}

// The leaderboard: the mode carousel, the rows, the own rank, its notes and its own sign-in.
struct LeaderboardScreen {
    GameObject* panel;
    engine::Image* modeImage;
    ModeCaption* caption;
};

LeaderboardScreen leaderboardPanel(GameObject& root, GameObject& canvas) {
    GameObject& leaderboard = fullPanel(canvas, "LeaderBoardPanel", kSky);
    title(leaderboard, english("Leaderboard"), 50);
    button(leaderboard, "NavLeft", {40, 180, 100, 120}, "<", kCard);
    button(leaderboard, "NavRight", {580, 180, 100, 120}, ">", kCard);
    auto& modeImageObject = leaderboard.addChild("GameModeImage");
    modeImageObject.rect = {310, 170, 100, 100};
    auto& modeImage = modeImageObject.addComponent<engine::Image>();
    auto& caption = leaderboard.addComponent<ModeCaption>();
    caption.image = &modeImage;
    caption.caption = &text(leaderboard, "ModeName", {160, 270, 400, 50}, "", 34, true);
    auto& rows = leaderboard.addChild("Layout");
    rows.rect = {60, 330, 600, 682};
    LeaderBoardHandller& board = addLeaderboardHandler(root, rows);
    caption.board = &board;
    board.ownRankText = &text(leaderboard, "OwnRank", {60, 1014, 600, 40}, "", 28, true);
    GameObject& offline = panel(leaderboard, "Offline", {110, 116, 500, 48}, kChip, 24);
    text(offline, "Text", {16, 6, 468, 36}, english("Offline: the last scores seen"), 24, true);
    offline.setActive(false);
    board.offlineNote = &offline;
    GameObject& noScores = panel(leaderboard, "NoScores", {110, 520, 500, 200}, kChip, 28);
    text(noScores, "Text", {30, 30, 440, 60}, english("No scores yet"), 40, true);
    auto& emptyNote = leaderboard.addComponent<EmptyLeaderboardNote>();
    emptyNote.hint = &text(noScores, "Hint", {30, 100, 440, 70}, "", 26);
    noScores.setActive(false);
    emptyNote.board = &board;
    emptyNote.note = &noScores;
    // The panel's own sign-in controls: they attach a name to an anonymous player's entry.
    engine::Handle<LeaderBoardHandller> boardHandle(&board);
    button(leaderboard, "ContinueGoogle", {60, 1056, 290, 70}, english("Google"), kGoogleButton)
        .getComponent<engine::Button>()
        ->addPressAction([boardHandle] { boardHandle->ContinueWithGoogle(); });
    GameObject& continueFacebook =
        button(leaderboard, "ContinueFacebook", {370, 1056, 290, 70}, english("Facebook"), kFacebookButton);
    continueFacebook.findChild("Label")->getComponent<engine::Text>()->color = Color::rgb(255, 255, 255);
    continueFacebook.getComponent<engine::Button>()->addPressAction(
        [boardHandle] { boardHandle->ContinueWithFacebook(); });
    button(leaderboard, "Home", {210, 1150, 300, 90}, english("Home"), kChip);

    return {&leaderboard, &modeImage, &caption};
}

void buildMenuScene(GameObject& root) {
    // The texts are made in the player's language.
    language::apply(root.engine());
    // --- sound, stores, player data, pictures -------------------------------------------
    addSound(root);
    root.addChild("DatabaseManager").addComponent<DatabaseManager>();
    root.addChild("ReadDatabase").addComponent<ReadDatabase>();
    root.addChild("DataController").addComponent<DataController>();
    root.addChild("NativeShare").addComponent<NativeShareHandler>();
    root.addChild("Notifications").addComponent<SendNotification>();
    // Sound and music are set up at every menu start, so the downloader is always shown.
    auto& pictures = root.addChild("Loader").addComponent<FirebaseHandler>();

    // --- the screen ---------------------------------------------------------------------
    auto& canvas = root.addChild("Canvas");
    canvas.rect = kScreen;
    const auto sky = verticalGradient(Color::rgb(200, 226, 255), Color::rgb(255, 236, 214));
    canvas.addComponent<engine::Image>().picture = sky;

    const LoadingScreen loading = loadingPanel(canvas, pictures);
    const SignInCard signIn = signInPanel(canvas);
    GameObject& menu = menuPanel(canvas, sky);
    GameObject& modes = modeSelectionPanel(canvas, sky);
    GameObject& mode1 = levelPanel(canvas, kModes[0], nullptr);
    GameObject& mode2 = levelPanel(canvas, kModes[1], nullptr);
    GameObject& mode3 = levelPanel(canvas, kModes[2], nullptr);
    GameObject& twoPlayersLevels = twoPlayersLevelPanel(canvas);
    GameObject& levelSelection = fullPanel(canvas, "LevelSelection", kSky);
    title(levelSelection, english("Levels"));
    button(levelSelection, "Back", {40, 1160, 300, 90}, english("Back"), kChip);
    button(levelSelection, "Home", {380, 1160, 300, 90}, english("Home"), kChip);

    GameObject& settings = settingPanel(canvas);
    GameObject& shop = shopPanel(canvas);
    const LeaderboardScreen leaderboard = leaderboardPanel(root, canvas);

    // --- the screen controller ----------------------------------------------------------
    auto& uiObject = root.addChild("UIHandler");
    auto& ui = uiObject.addComponent<UIHandller>();
    ui.loadingPanel = loading.panel;
    ui.SignInPanel = signIn.panel;
    ui.MenuPanel = &menu;
    ui.modeSlctnPanel = &modes;
    ui.Mode1LevelSelection = &mode1;
    ui.Mode2LevelSelection = &mode2;
    ui.Mode3LevelSelection = &mode3;
    ui.TwoPlayersLevelSelection = &twoPlayersLevels;
    ui.LevelSlctnPanel = &levelSelection;
    ui.SettingPanel = &settings;
    ui.ShopPanel = &shop;
    ui.LeaderBoardPanel = leaderboard.panel;
    // The carousel's pictures, named after their modes; position 1 is shown first.
    auto carouselPicture = [](const ModeLook& look) {
        return named(modeLogo(look.sign), std::string(look.mode->carouselPicture));
    };
    static const std::vector<std::shared_ptr<engine::Picture>> carousel = {
        carouselPicture(kModes[2]), carouselPicture(kModes[0]), carouselPicture(kModes[1])};
    ui._mode = carousel;
    ui.GameModeImage = leaderboard.modeImage;
    leaderboard.caption->screen = &ui;
    leaderboard.modeImage->picture = ui._mode[1];
    // Coming back from a board hides the loading screen before its image check is created.
    loading.panel->addComponent<LoadingActivation>();
    auto& imageCheck = loading.panel->addComponent<DownloadTextures>();
    imageCheck.uiHandler = &ui;
    imageCheck.skipButton = loading.skip;
    imageCheck.skipHint = loading.skipHint;
    engine::Handle<DownloadTextures> imageCheckHandle(&imageCheck);
    loading.skip->addPressAction([imageCheckHandle] {
        if (imageCheckHandle) imageCheckHandle->SkipManualLoading();
    });
    loading.playAnyway->getComponent<engine::Button>()->addPressAction([imageCheckHandle] {
        if (imageCheckHandle) imageCheckHandle->PlayAnyway();
    });
    addHistoryPanels(canvas, menu, *leaderboard.panel);
    ui.parentalGate = &addParentalGate(canvas);
    wireToDispatcher(canvas, ui);
    engine::Handle<UIHandller> uiHandle(&ui);
    signIn.skip->getComponent<engine::Button>()->addPressAction([uiHandle] { uiHandle->closeSigninPanel(); });

    // --- sign-in ------------------------------------------------------------------------
    auto& googleObject = root.addChild("GoogleSignInHandler");
    googleObject.addComponent<FirebaseAuthHandler>();
    auto& googleSignIn = googleObject.addComponent<GoogleSignInHandler>();
    googleSignIn.uIHandller = &ui;
    auto& facebookSignIn = root.addChild("FacebookHandller").addComponent<FacebookHandller>();
    engine::Handle<GoogleSignInHandler> googleHandle(&googleSignIn);
    engine::Handle<FacebookHandller> facebookHandle(&facebookSignIn);
    signIn.google->getComponent<engine::Button>()->addPressAction([googleHandle] {
        if (googleHandle) googleHandle->REQ_GoogleToSignIn();
    });
    signIn.facebook->getComponent<engine::Button>()->addPressAction([facebookHandle] {
        if (facebookHandle) facebookHandle->FacebookLogin();
    });

    // --- answers to presses -------------------------------------------------------------
    addShareToast(canvas, *root.findChild("NativeShare")->getComponent<NativeShareHandler>(), 1150);
    addDeviceFullNote(canvas);
    clickOnPress(canvas);
    textsize::apply(root.engine());
    // The photos, when chosen, are read while the player is still in the menu.
    prepareChosenPictures(root.engine());
}

}  // namespace

void paintMenuPictures() {
    menuPictures();
    logoOf(ModeSign::Leaf);
}

// Hands the engine the builder under the scene's name; nothing is built by this call itself.
void registerMenuScene(engine::Engine& engine) { engine.registerScene("MenuScene", buildMenuScene); }

}  // namespace scenes
