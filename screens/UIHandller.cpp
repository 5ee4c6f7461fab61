#include "screens/UIHandller.h"

// Index: creation; the dispatcher; home and back; pause and resume; levels; the carousel.

#include <exception>

#include "board/GridHandller.h"
#include "board/ReplayPlayer.h"
#include "board/Timer.h"
#include "data/DataController.h"
#include "engine/Engine.h"
#include "engine/Picture.h"
#include "leaderboard/LeaderBoardHandller.h"
#include "screens/LevelSelectionInfo.h"
#include "screens/ParentalGate.h"
#include "screens/SoundManager.h"
#include "services/AdManager.h"
#include "services/NativeShareHandler.h"
#include "services/SendNotification.h"
#include "state/GameMode.h"
#include "state/Globals.h"
#include "state/LevelTable.h"

namespace {

void show(const engine::Handle<engine::GameObject>& panel, bool shown) {
    if (panel) panel->setActive(shown);
}

AdManager* adManager(engine::Engine& engine) {
    engine::GameObject* object = engine.find("ADManager");
    return object ? object->getComponent<AdManager>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- creation

void UIHandller::awake() {
    dict.clear();
    for (const auto& picture : _mode) {
        if (picture) dict[picture->name()] = picture;
    }
    notification = engine().findComponent<SendNotification>();
    gridHandler = engine().findComponent<GridHandller>();
    dataController = engine().findComponent<DataController>();
    nativeShare = engine().findComponent<NativeShareHandler>();

    // Each answer is the data controller's held value; the reads refresh the flags later.
    if (dataController) {
        if (dataController->GetHintInAppStatus() == 1) Globals::isHintIncreased = true;
        if (dataController->GetTimeInAppStatus() == 1) Globals::istimeIncrease = true;
        if (dataController->GetMovesInAppStatus() == 1) Globals::ismoveIncrease = true;
    }

    hintCount = Globals::isHintIncreased ? 5 : 2;
    if (HintText) HintText->text = Globals::isHintIncreased ? "05" : "02";

    engine::GameObject* sounds = engine().find("Sounds");
    soundManager = sounds ? sounds->getComponent<SoundManager>() : nullptr;

    // There is no eleventh level: after the last one the win screen offers no next level.
    if (Globals::levelNo >= static_cast<int>(kLevelTable.size())) hideNextLevel();
}

void UIHandller::hideNextLevel() {
    if (!WinPopUp) return;
    for (engine::GameObject* button : engine().findAllByPath("NextLevel", false)) {
        if (!button->activeSelf()) continue;
        for (engine::GameObject* at = button->parent(); at; at = at->parent()) {
            if (at != WinPopUp.get()) continue;
            button->setActive(false);
            closeGapOf(*button);
            break;
        }
    }
}

void UIHandller::closeGapOf(engine::GameObject& hidden) {
    // The rows under the hidden button move up by its row's height, and the card, as much
    // shorter, stays centred where it was: no empty band where the button was.
    engine::GameObject* card = hidden.parent();
    if (!card) return;
    float nextRow = -1;
    for (std::size_t i = 0; i < card->childCount(); ++i) {
        const engine::GameObject& part = *card->child(i);
        if (&part == &hidden || part.rect.y <= hidden.rect.y) continue;
        if (nextRow < 0 || part.rect.y < nextRow) nextRow = part.rect.y;
    }
    if (nextRow < 0) return;
    const float step = nextRow - hidden.rect.y;
    for (std::size_t i = 0; i < card->childCount(); ++i) {
        engine::GameObject& part = *card->child(i);
        if (&part != &hidden && part.rect.y > hidden.rect.y) part.rect.y -= step;
    }
    card->rect.h -= step;
    card->rect.y += step / 2;
}

// ---------------------------------------------------------------- the dispatcher

void UIHandller::ButtonClicked(engine::GameObject& btn) {
    const std::string& name = btn.name();
    if (name == "Play") {
        show(MenuPanel, false);
        show(modeSlctnPanel, true);
    } else if (name == "Settings") {
        show(SettingPanel, true);
    } else if (name == "Shop") {
        engine::Handle<engine::GameObject> shop = ShopPanel;
        throughGate("Shop", [shop] { show(shop, true); });
    } else if (name == "Leaderboard") {
        show(LeaderBoardPanel, true);
        LoadLeaderBoard();
    } else if (name == "Home") {
        GoToHome(btn);
    } else if (name == "Back") {
        GoToBack(btn);
    } else if (const GameMode* mode = gameModeNamed(name)) {
        chooseMode(*mode);
    } else if (name == "NavLeft") {
        counter = counter - 1 < 0 ? 2 : counter - 1;
        setMode(counter);
    } else if (name == "NavRight") {
        counter = counter + 1 > 2 ? 0 : counter + 1;
        setMode(counter);
    } else if (const int level = levelOfButton(name); level > 0) {
        chooseLevel(btn, level);
    } else if (name == "Share") {
        engine::Handle<NativeShareHandler> share = nativeShare;
        throughGate("Share", [share] {
            if (share) share->ShareStoreLink();
        });
    } else if (name == "Pause") {
        GamePause(btn);
    } else if (name == "PausePopUp") {
        ResumeGame();
    } else if (name == "Hint") {
        hint();
    } else if (name == "Restart") {
        RestartGame();
    } else if (name == "PlayAgain") {
        PlayAgain();
    } else if (name == "NextLevel") {
        NextLevel();
    } else if (name == "ShareScreenShot") {
        engine::Handle<NativeShareHandler> share = nativeShare;
        throughGate("ShareScreenShot", [share] {
            if (share)
                share->ScreenShare(
                    share->engine().translate("Come and play this exciting game. I have won this level"));
        });
    } else if (name == "Close") {
        show(TriviaScreen, false);
        show(WinPopUp, true);
    }
}

void UIHandller::throughGate(const char* target, std::function<void()> open) {
    if (parentalGate) {
        parentalGate->ask(target, std::move(open));
    } else {
        open();
    }
}

void UIHandller::hint() {
    // A hint on a won or lost board would spend one for nothing.
    if (hintCount < 1 || (gridHandler && gridHandler->levelOver())) return;
    if (gridHandler) gridHandler->AllImages();
    hintCount -= 1;
    if (HintText) HintText->text = "0" + std::to_string(hintCount);
}

// ---------------------------------------------------------------- home and back

void UIHandller::GoToHome(engine::GameObject& btn) {
    const std::string parent = btn.parent() ? btn.parent()->name() : std::string();
    const std::pair<const char*, engine::Handle<engine::GameObject>*> panels[] = {
        {"SettingPanel", &SettingPanel},
        {"ShopPanel", &ShopPanel},
        {"ModeSelectionPanel", &modeSlctnPanel},
        {"Mode1LevelSelection", &Mode1LevelSelection},
        {"Mode2LevelSelection", &Mode2LevelSelection},
        {"Mode3LevelSelection", &Mode3LevelSelection},
        {"TwoPlayersLevelSelection", &TwoPlayersLevelSelection},
        {"LevelSelection", &LevelSlctnPanel},
        {"LeaderBoardPanel", &LeaderBoardPanel},
    };
    for (const auto& [name, panel] : panels) {
        if (parent == name) {
            show(*panel, false);
            show(MenuPanel, true);
            return;
        }
    }
    // The game scene's home buttons: back to the menu, remembering the way back.
    if (AdManager* ads = adManager(engine())) ads->HideAd();
    Globals::flag = true;
    engine().loadScene("MenuScene");
}

void UIHandller::GoToBack(engine::GameObject& btn) {
    const std::string parent = btn.parent() ? btn.parent()->name() : std::string();
    if (parent == "SettingPanel") {
        show(SettingPanel, false);
        show(MenuPanel, true);
    } else if (parent == "ShopPanel") {
        show(ShopPanel, false);
        show(MenuPanel, true);
    } else if (parent == "LevelSelection") {
        show(LevelSlctnPanel, false);
        Globals::gameMode = "";
        show(modeSlctnPanel, true);
    } else if (parent == "TwoPlayersLevelSelection") {
        show(TwoPlayersLevelSelection, false);
        show(MenuPanel, true);
        Globals::gameMode = "";
    } else if (parent == "Mode1LevelSelection" || parent == "Mode2LevelSelection" || parent == "Mode3LevelSelection") {
        // A mode's level panel goes back to the main menu, not to the mode selection.
        show(parent == "Mode1LevelSelection"   ? Mode1LevelSelection
             : parent == "Mode2LevelSelection" ? Mode2LevelSelection
                                               : Mode3LevelSelection,
             false);
        show(MenuPanel, true);
        Globals::gameMode = "";
    }
}

// ---------------------------------------------------------------- pause and resume

void UIHandller::GamePause(engine::GameObject& /*btn*/) {
    // A won or lost board is only waiting for its card: a pause screen then would bring the
    // banner back over the card on resume.
    if (gridHandler && gridHandler->levelOver()) return;
    if (AdManager* ads = adManager(engine())) ads->HideAd();
    PausePopUp = engine().instantiate("Prefabs/PauseScreen", engine().find("Canvas"));
    // A replay holds still as a whole: its next press waits on the board's time, which a
    // stopped clock alone would hold for good.
    if (ReplayPlayer* replay = replayPlayer(); replay && replay->playing()) {
        replay->setPaused(true);
        return;
    }
    // Only the level clock stops; timed waits such as a hint's go on.
    if (timer) {
        if (auto* clock = timer->gameObject().getComponent<Timer>()) clock->startTimer = false;
    }
}

void UIHandller::ResumeGame() {
    if (AdManager* ads = adManager(engine())) ads->RequestBanner();
    // Hidden, not destroyed: the next pause makes another one.
    show(PausePopUp, false);
    if (ReplayPlayer* replay = replayPlayer()) replay->setPaused(false);
}

ReplayPlayer* UIHandller::replayPlayer() const {
    return gridHandler ? gridHandler->gameObject().getComponent<ReplayPlayer>() : nullptr;
}

void UIHandller::onApplicationPause(bool paused) {
    if (!notification) return;
    if (!paused) {
        notification->CancelNotification();
        return;
    }
    try {
        notification->Notify();
    } catch (const std::exception& e) {
        engine().log().warning("the return reminder could not be scheduled: {}", e.what());
    }
}

void UIHandller::onApplicationFocus(bool focused) {
    // A player who switches windows comes back to the pause screen, not to a lost countdown.
    if (!focused && boardInPlay()) GamePause(gameObject());
}

bool UIHandller::boardInPlay() const {
    if (!gridHandler || !gridHandler->gameObject().activeInScene() || gridHandler->levelOver()) return false;
    return !(PausePopUp && PausePopUp->activeInScene());
}

void UIHandller::closeSigninPanel() {
    show(SignInPanel, false);
    show(MenuPanel, true);
}

// ---------------------------------------------------------------- levels

void UIHandller::chooseMode(const GameMode& mode) {
    Globals::gameMode = std::string(mode.name);
    show(modeSlctnPanel, false);
    if (!mode.keepsRecords()) {
        show(TwoPlayersLevelSelection, true);
        return;
    }
    // Each level panel is numbered after its mode.
    const engine::Handle<engine::GameObject>* panels[] = {&Mode1LevelSelection, &Mode2LevelSelection,
                                                          &Mode3LevelSelection};
    const engine::Handle<engine::GameObject>& panel = *panels[mode.number - 1];
    show(panel, true);
    if (panel) {
        if (auto* info = panel->getComponent<LevelSelectionInfo>()) info->SetFooter();
    }
}

void UIHandller::chooseLevel(engine::GameObject& btn, int level) {
    Globals::levelNo = level;
    Globals::gridSize = btn.name();
    LoadScene();
}

void UIHandller::LoadScene() { engine().loadScene("GameScene"); }

void UIHandller::RestartGame() { PlayAgain(); }

void UIHandller::PlayAgain() {
    // The day's board and a replay come again as they were; another board is dealt anew.
    if (gridHandler && gridHandler->recorder().plan()) Globals::nextBoard = gridHandler->recorder().plan();
    engine().loadScene("GameScene");
}

void UIHandller::NextLevel() {
    const int n = Globals::levelNo;
    if (n >= static_cast<int>(kLevelTable.size())) return;  // the last level has no next one
    Globals::levelNo = n + 1;
    if (n >= 1) Globals::gridSize = std::string(kLevelTable[static_cast<std::size_t>(n)].nextLevelName);
    engine().loadScene("GameScene");
}

// ---------------------------------------------------------------- the carousel

void UIHandller::LoadLeaderBoard() {
    // The panel opens on the no-time-limit rows: the carousel turns to that mode with them, so
    // the caption names the rows shown, and the arrows go on from there.
    for (std::size_t i = 0; i < _mode.size(); ++i) {
        if (_mode[i] && _mode[i]->name() == GameMode::NoTimeLimit.carouselPicture) {
            counter = static_cast<int>(i);
            setMode(counter);
            return;
        }
    }
    showModeLeaderboard(GameMode::NoTimeLimit.carouselPicture);
}

void UIHandller::setMode(int val) {
    if (val < 0 || val >= static_cast<int>(_mode.size()) || !_mode[static_cast<std::size_t>(val)]) return;
    const std::string& name = _mode[static_cast<std::size_t>(val)]->name();
    if (GameModeImage) GameModeImage->picture = dict.count(name) ? dict[name] : _mode[static_cast<std::size_t>(val)];
    showModeLeaderboard(name);
}

void UIHandller::showModeLeaderboard(std::string_view pictureName) {
    engine::GameObject* object = engine().find("LeaderBoardHandller");
    auto* leaderboard = object ? object->getComponent<LeaderBoardHandller>() : nullptr;
    if (!leaderboard) return;
    // A picture of no mode only changes the image.
    if (const GameMode* mode = gameModeOfCarouselPicture(pictureName)) leaderboard->showModeLeaderboard(*mode);
}
