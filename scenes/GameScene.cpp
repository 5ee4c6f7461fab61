// "GameScene": the board screen. Laid out for a 720 x 1280 portrait screen, y down:
//
//   0-140     level, score, and the clock or the moves left; the pause button
//   150-180   the time bar ("TimeChallenge")
//   200-1060  the board, made from its template when the scene starts
//   1075-1165 the hint button, the mode's character and logo; a replay's controls instead
//             of the hint
//   1180-     the banner
//
// Pop-ups (trivia, win, lose) are centred over a dimmed screen. Root objects in scene
// order: creation steps run in this order, and the board is made by FetchTextures before
// the screen controller on "UIHandler" looks for it.

#include <memory>
#include <string>
#include <vector>

#include "board/LooseScreen.h"
#include "board/PlayerImageSetting.h"
#include "board/SetBackgrounds.h"
#include "board/Timer.h"
#include "content/FetchTextures.h"
#include "content/FirebaseHandler.h"
#include "data/DataController.h"
#include "engine/Engine.h"
#include "engine/English.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/play/Levels.h"
#include "scenes/BoardTemplates.h"
#include "scenes/GamePictures.h"
#include "scenes/HouseBanner.h"
#include "scenes/MenuPictures.h"
#include "scenes/ModePictures.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/TimeBarTint.h"
#include "scenes/WinStars.h"
#include "screens/Language.h"
#include "screens/ParentalGate.h"
#include "screens/ReplayBar.h"
#include "screens/ShowTriviaMsg.h"
#include "screens/SoundManager.h"
#include "screens/TextSize.h"
#include "screens/UIHandller.h"
#include "services/AdManager.h"
#include "services/NativeShareHandler.h"
#include "services/SendNotification.h"
#include "state/GameMode.h"
#include "state/Globals.h"

namespace scenes {

namespace {

using engine::Color;
using engine::english;
using engine::GameObject;
using engine::Rect;

using kit::button;
using kit::dimmedScreen;
using kit::kAccent;
using kit::kCard;
using kit::kChip;
using kit::kInk;
using kit::panel;
using kit::text;

// Friendly and true: the tiles are animals.
const std::vector<std::string> kAnimalFacts = {
    english("Sea otters hold hands while they sleep so they do not drift apart."),
    english("An ostrich's eye is bigger than its brain."),
    english("Octopuses have three hearts and blue blood."),
    english("Butterflies taste with their feet."),
    english("A hummingbird's heart can beat more than 1,200 times a minute."),
    english("Penguins have knees: they are hidden under their feathers."),
    english("A giraffe has seven bones in its neck, just like you."),
    english("A newborn kangaroo is about the size of a jelly bean."),
    english("Elephants can recognise themselves in a mirror."),
    english("Honeybees dance to tell each other where the flowers are."),
};

// The scene's own pictures, made once per run: every level loads the scene anew.
struct ScenePictures {
    std::shared_ptr<engine::Picture> blue, green, orange, purple, limitedTries;
    std::shared_ptr<engine::Picture> player, logo, timePlayer, timeLogo, movesPlayer, moveLogo;
    std::shared_ptr<engine::Picture> barClock, unlitStar, litStar;
};

const ScenePictures& scenePictures() {
    static const ScenePictures pictures{
        dotPattern(Color::rgb(214, 234, 255), Color::rgb(190, 218, 250)),
        dotPattern(Color::rgb(220, 244, 222), Color::rgb(196, 232, 200)),
        dotPattern(Color::rgb(255, 236, 214), Color::rgb(252, 218, 186)),
        dotPattern(Color::rgb(236, 226, 252), Color::rgb(220, 206, 246)),
        verticalGradient(Color::rgb(255, 244, 204), Color::rgb(255, 204, 170)),
        // The scene shows the relaxed mode's mascot and leaf; the other modes swap in theirs.
        modeCharacter(ModeSign::Leaf),
        modeLogo(ModeSign::Leaf),
        modeCharacter(ModeSign::Clock),
        modeLogo(ModeSign::Clock),
        modeCharacter(ModeSign::Footprints),
        modeLogo(ModeSign::Footprints),
        modeLogo(ModeSign::Clock),
        starPicture(Color::rgb(236, 236, 244)),
        starPicture(Color::rgb(255, 200, 60)),
    };
    return pictures;
}

// Levels take turns with the four background colours.
const char* backgroundTag(int level) {
    static const char* const tags[] = {"Blue", "Green", "Purple", ""};
    return tags[static_cast<unsigned>(level > 0 ? level - 1 : 0) % 4];
}

// A replay's controls in the place of the hint and the mode's dressing; the board's
// ReplayPlayer shows them on a replay.
void addReplayBar(GameObject& header, std::vector<GameObject*> replaced) {
    GameObject& bar = header.addChild("ReplayBar");
    bar.rect = {20, 1075, 680, 90};
    auto& controls = bar.addComponent<ReplayBar>();
    text(bar, "Label", {0, 0, 200, 90}, english("Replay"), 30, true);
    engine::Handle<ReplayBar> handle(&controls);
    GameObject& pause = button(bar, "ReplayPause", {206, 0, 180, 90}, english("Pause"), kChip);
    pause.getComponent<engine::Button>()->addPressAction([handle] {
        if (handle) handle->togglePause();
    });
    controls.pauseLabel = pause.findChild("Label")->getComponent<engine::Text>();
    const char* const captions[] = {"1x", "2x", "4x"};
    for (std::size_t i = 0; i < controls.speedFaces.size(); ++i) {
        const float x = 394 + static_cast<float>(i) * 96;
        GameObject& speed =
            button(bar, std::string("ReplaySpeed") + captions[i][0], {x, 0, 88, 90}, captions[i], kChip);
        speed.getComponent<engine::Button>()->addPressAction([handle, i] {
            if (handle) handle->chooseSpeed(i);
        });
        controls.speedFaces[i] = speed.getComponent<engine::Image>();
    }
    controls.litColor = kit::kButton;
    controls.unlitColor = kChip;
    for (GameObject* object : replaced) controls.replaced.emplace_back(object);
    bar.setActive(false);
}

// The board's backdrop: the mode's background, the level, the time bar and the footer's
// pictures of the mode.
struct Backdrop {
    GameObject* panel;
    GameObject* footer;
};

Backdrop backdrop(GameObject& canvas, const ScenePictures& pictures) {
    // White, so that the background picture chosen for the mode shows in its own colours.
    GameObject& uiPanel = panel(canvas, "UIPanel", canvas.rect, kCard);
    uiPanel.setTag(backgroundTag(Globals::levelNo));
    auto& backgrounds = uiPanel.addComponent<SetBackgrounds>();
    backgrounds.blue_bg = pictures.blue;
    backgrounds.green_bg = pictures.green;
    backgrounds.orange_bg = pictures.orange;
    backgrounds.purple_bg = pictures.purple;
    backgrounds.limitedTries_bg = pictures.limitedTries;

    GameObject& levelNo = panel(uiPanel, "LevelNo", {20, 30, 150, 100}, kChip, 24);
    text(levelNo, "Value", {0, 40, 150, 55}, "1", 44, true);
    text(levelNo, "Label", {0, 8, 150, 30}, english("LEVEL"), 22);

    GameObject& bar = panel(uiPanel, "ProgressBar", {60, 148, 620, 34}, Color::rgb(255, 255, 255, 0.85f), 17);
    panel(bar, "Base", {4, 4, 612, 26}, Color::rgb(96, 196, 140), 13).addComponent<TimeBarTint>();
    auto& barClock = bar.addChild("Clock");
    barClock.rect = {-30, -13, 60, 60};
    barClock.addComponent<engine::Image>().picture = pictures.barClock;
    bar.setActive(false);

    auto& dressing = uiPanel.addChild("Footer");
    dressing.rect = {440, 1075, 260, 90};
    auto& player = dressing.addChild("PlayerImage");
    player.rect = {60, 0, 90, 90};
    auto& playerImage = player.addComponent<engine::Image>();
    playerImage.picture = pictures.player;
    auto& logo = dressing.addChild("ScreenLogo");
    logo.rect = {170, 0, 90, 90};
    auto& logoImage = logo.addComponent<engine::Image>();
    logoImage.picture = pictures.logo;
    auto& modeDressing = dressing.addComponent<PlayerImageSetting>();
    modeDressing.timePlayer = pictures.timePlayer;
    modeDressing.timeLogo = pictures.timeLogo;
    modeDressing.movesPlayer = pictures.movesPlayer;
    modeDressing.moveLogo = pictures.moveLogo;
    modeDressing.playerImage = &playerImage;
    modeDressing.screenlogo = &logoImage;
    return {&uiPanel, &dressing};
}

// The header over the board: the score, the clock or the moves, whose turn, pause and hint.
struct HeaderBar {
    GameObject* panel;
    engine::Text* tries;
    engine::Text* clock;
    engine::Text* hintText;
};

HeaderBar headerBar(GameObject& canvas, GameObject& footer) {
    auto& header = canvas.addChild("Header");
    header.rect = canvas.rect;
    GameObject& triesBox = panel(header, "TriesBox", {190, 30, 200, 100}, kChip, 24);
    text(triesBox, "Label", {0, 8, 200, 30}, english("SCORE"), 22);
    engine::Text& tries = text(triesBox, "Tries", {0, 40, 200, 55}, "0", 44, true);

    GameObject& clockObject = panel(header, "Timer", {410, 30, 170, 100}, kChip, 24);
    auto& clockText = clockObject.addComponent<engine::Text>();
    clockText.text = "00:00";
    clockText.fontSize = 44;
    clockText.bold = true;
    clockText.color = kInk;
    auto& timer = clockObject.addComponent<Timer>();
    // Before the first press a countdown shows the board's full time.
    if (const BoardTemplate* board = boardNamed(Globals::gridSize);
        board && currentGameMode() == &GameMode::TimeChallenge) {
        timer.timer = board->timerValue + (Globals::istimeIncrease ? play::kTimeBoostSeconds : 0.0f);
    }

    GameObject& movesBox = panel(header, "Moves", {410, 30, 170, 100}, kChip, 24);
    auto& movesCount = movesBox.addChild("Moves");
    movesCount.rect = {0, 0, 170, 100};
    text(movesCount, "Count", {0, 40, 170, 55}, "0", 44, true);
    text(movesCount, "Label", {0, 8, 170, 30}, english("MOVES"), 22);
    movesBox.setActive(false);

    // Two players' board shows whose turn it is and both scores where the score and clock are.
    GameObject& turn = panel(header, "Turn", {190, 30, 390, 100}, kChip, 24);
    text(turn, "Player", {10, 8, 370, 50}, english("Player 1's turn"), 36, true);
    text(turn, "Scores", {10, 58, 370, 36}, "", 26);
    turn.setActive(false);

    button(header, "Pause", {600, 30, 100, 100}, "II", kChip);
    GameObject& hint = button(header, "Hint", {20, 1075, 260, 90}, english("Hint"));
    hint.findChild("Label")->rect = {kit::kCaptionInset, 0, 170 - kit::kCaptionInset, 90};
    engine::Text& hintText = text(hint, "HintText", {170, 15, 70, 60}, "02", 34, true);
    addReplayBar(header, {&hint, &footer});
    return {&header, &tries, &clockText, &hintText};
}

// The fact shown between a won board and its card.
GameObject& triviaScreen(GameObject& canvas) {
    GameObject& trivia = dimmedScreen(canvas, "TriviaScreen");
    GameObject& triviaCard = panel(trivia, "Card", {60, 380, 600, 520}, kCard, 32);
    text(triviaCard, "Title", {0, 40, 600, 60}, english("Did you know?"), 40, true);
    engine::Text& message = text(triviaCard, "Message", {50, 130, 500, 230}, "", 32);
    button(triviaCard, "Close", {175, 400, 250, 90}, english("Close"));
    auto& facts = trivia.addComponent<ShowTriviaMsg>();
    facts.messages = kAnimalFacts;
    facts.msg = &message;
    return trivia;
}

GameObject& winScreen(GameObject& canvas, const ScenePictures& pictures) {
    // Named "WinScreen": that name gives a won level its level-up sound.
    GameObject& win = dimmedScreen(canvas, "WinScreen");
    GameObject& winCard = panel(win, "WinPopUp", {60, 260, 600, 760}, kCard, 32);
    text(winCard, "Title", {0, 30, 600, 70}, english("Level complete!"), 44, true);
    auto& starRow = winCard.addChild("Stars");
    starRow.rect = {150, 110, 300, 100};
    auto& earned = starRow.addComponent<WinStars>();
    for (int s = 0; s < 3; ++s) {
        // The middle star stands a little higher, as on a podium.
        auto& holder = starRow.addChild("Star" + std::to_string(s + 1));
        holder.rect = {static_cast<float>(s) * 100 + 5, s == 1 ? 0.0f : 14.0f, 90, 90};
        holder.addComponent<engine::Image>().picture = pictures.unlitStar;
        auto& lit = holder.addChild("Lit");
        lit.rect = {0, 0, 90, 90};
        lit.addComponent<engine::Image>().picture = pictures.litStar;
        earned.lit.emplace_back(&lit);
    }
    GameObject& scoreList = panel(winCard, "ScoreList", {100, 230, 400, 150}, Color::rgb(255, 244, 220), 24);
    auto& scoreLine = scoreList.addChild("Score");
    scoreLine.rect = {0, 0, 400, 150};
    text(scoreLine, "Value", {0, 48, 400, 86}, "0", 64, true);
    text(scoreLine, "Label", {0, 12, 400, 40}, english("SCORE"), 26);
    button(winCard, "NextLevel", {100, 410, 400, 90}, english("Next level"));
    button(winCard, "PlayAgain", {50, 520, 240, 90}, english("Again"));
    button(winCard, "ShareScreenShot", {310, 520, 240, 90}, english("Share"));
    button(winCard, "Home", {100, 630, 400, 90}, english("Home"), kit::kSecondary);
    return win;
}

// The lost level's card: why, and the score it had reached.
GameObject& loseScreen(GameObject& canvas) {
    GameObject& lose = dimmedScreen(canvas, "LoseScreen");
    GameObject& loseCard = panel(lose, "LosePopUp", {60, 380, 600, 520}, kCard, 32);
    text(loseCard, "Title", {0, 30, 600, 60}, english("So close!"), 44, true);
    // The board fills this in as it shows the card: out of moves, or out of time.
    engine::Text& loseReason = text(loseCard, "Reason", {0, 92, 600, 44}, "", 32);
    text(loseCard, "Label", {0, 150, 600, 36}, english("SCORE"), 26);
    engine::Text& loseScore = text(loseCard, "Score", {0, 184, 600, 90}, "0", 64, true);
    button(loseCard, "Restart", {100, 300, 400, 90}, english("Try again"));
    button(loseCard, "Home", {100, 410, 400, 90}, english("Home"), kit::kSecondary);
    auto& loseLines = lose.addComponent<LooseScreen>();
    loseLines.score = &loseScore;
    loseLines.reason = &loseReason;
    return lose;
}

// Two players' end card: filled in by the board as it shows the card.
GameObject& twoPlayerResult(GameObject& canvas) {
    GameObject& duel = dimmedScreen(canvas, "TwoPlayerResult");
    GameObject& duelCard = panel(duel, "TwoPlayerCard", {60, 380, 600, 520}, kCard, 32);
    text(duelCard, "Outcome", {0, 40, 600, 70}, "", 48, true);
    text(duelCard, "Scores", {0, 140, 600, 50}, "", 32);
    button(duelCard, "PlayAgain", {100, 260, 400, 90}, english("Play again"));
    button(duelCard, "Home", {100, 370, 400, 90}, english("Home"), kit::kSecondary);
    return duel;
}

void buildGameScene(GameObject& root) {
    // The texts are made in the player's language.
    language::apply(root.engine());
    // --- sound, banner, player data -----------------------------------------------------
    kit::addSound(root);

    root.addChild("ADManager").addComponent<AdManager>();
    root.addChild("DataController").addComponent<DataController>();
    // The win screen shares a screenshot, and a trip to the background sets the reminder.
    root.addChild("NativeShare").addComponent<NativeShareHandler>();
    root.addChild("Notifications").addComponent<SendNotification>();

    // --- the board's maker: before the screen controller -----------------------------------
    auto& fetcher = root.addChild("FetchTextures");
    // The board only reads the cache through the handler. Its object stays hidden, so the
    // handler's start-up duties, which belong to the menu (switching sound and music on),
    // never run here and the player's switches survive the way to the board.
    auto& reader = fetcher.addChild("CacheReader");
    reader.setActive(false);
    auto& files = reader.addComponent<FirebaseHandler>();
    fetcher.addComponent<FetchTextures>()._firebaseHandler = &files;

    // --- the screen ---------------------------------------------------------------------
    auto& canvas = root.addChild("Canvas");
    canvas.rect = {0, 0, engine::kScreenWidth, engine::kScreenHeight};

    const ScenePictures& pictures = scenePictures();
    const Backdrop board = backdrop(canvas, pictures);
    const HeaderBar top = headerBar(canvas, *board.footer);
    // --- pop-ups ------------------------------------------------------------------------
    GameObject& trivia = triviaScreen(canvas);
    GameObject& win = winScreen(canvas, pictures);
    GameObject& lose = loseScreen(canvas);
    GameObject& duel = twoPlayerResult(canvas);

    // --- the screen controller ----------------------------------------------------------
    auto& ui = root.addChild("UIHandler").addComponent<UIHandller>();
    ui.timer = top.clock;
    ui.tries = top.tries;
    ui.Header = top.panel;
    ui.TriviaScreen = &trivia;
    ui.UIPanel = board.panel;
    ui.WinPopUp = &win;
    ui.LoosePopUp = &lose;
    ui.TwoPlayerResult = &duel;
    ui.HintText = top.hintText;
    ui.parentalGate = &kit::addParentalGate(canvas);
    kit::wireToDispatcher(canvas, ui);

    // --- answers to presses -------------------------------------------------------------
    kit::addShareToast(canvas, *root.findChild("NativeShare")->getComponent<NativeShareHandler>(), 1040);
    kit::addDeviceFullNote(canvas);
    kit::clickOnPress(canvas);
    textsize::apply(root.engine());
}

}  // namespace

void paintGamePictures() {
    scenePictures();
    paintBoardPictures();
}

void registerGameScene(engine::Engine& engine) {
    engine.registerScene("GameScene", buildGameScene);
    // The banner belongs to the board screen: its controller draws one when a banner fills.
    registerHouseBanner(engine);
}

}  // namespace scenes
