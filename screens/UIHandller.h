#pragma once
// The screen controller: one per scene, on the object named "UIHandler". It holds the
// scene's panels and texts; the board, the image check and sign-in show and hide those
// panels and write those texts directly. A panel is shown or hidden as a whole.
//
// Nearly every button of both scenes is wired to ButtonClicked, which decides what to do
// from the button's object name (exactly, letter case included); "Home" and "Back" decide
// from the name of the panel that holds the button. It also counts the board's hints, makes
// the pause screen (also when the window loses focus during a board), and schedules the
// return reminder when the game goes to the background.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class Picture;
}
class SendNotification;
class SoundManager;
class DataController;
class GridHandller;
class ReplayPlayer;
class NativeShareHandler;
class ParentalGate;
struct GameMode;

class UIHandller : public engine::Component {
public:
    engine::Handle<SendNotification> notification;
    /// The level clock's text; its object carries the Timer.
    engine::Handle<engine::Text> timer;
    /// The running score of the board.
    engine::Handle<engine::Text> tries;
    engine::Handle<engine::GameObject> Header;
    engine::Handle<engine::GameObject> TriviaScreen;
    engine::Handle<engine::GameObject> loadingPanel;
    /// The game scene's panel holding the level number and the time bar.
    engine::Handle<engine::GameObject> UIPanel;
    engine::Handle<engine::GameObject> MenuPanel;
    engine::Handle<engine::GameObject> SignInPanel;
    engine::Handle<engine::GameObject> modeSlctnPanel;
    engine::Handle<engine::GameObject> Mode1LevelSelection;
    engine::Handle<engine::GameObject> Mode2LevelSelection;
    engine::Handle<engine::GameObject> Mode3LevelSelection;
    /// Two players' level panel: every level's grid is open, nothing is scored on it.
    engine::Handle<engine::GameObject> TwoPlayersLevelSelection;
    engine::Handle<engine::GameObject> LevelSlctnPanel;
    /// The win screen; its object is named "WinScreen", which chooses the level-up sound.
    engine::Handle<engine::GameObject> WinPopUp;
    engine::Handle<engine::GameObject> LoosePopUp;
    /// Two players' end card: the winner or a draw, and both scores.
    engine::Handle<engine::GameObject> TwoPlayerResult;
    engine::Handle<engine::GameObject> SettingPanel;
    engine::Handle<engine::GameObject> ShopPanel;
    engine::Handle<engine::GameObject> LeaderBoardPanel;
    /// The pause screen made by the last pause.
    engine::Handle<engine::GameObject> PausePopUp;
    engine::Handle<SoundManager> soundManager;
    engine::Handle<DataController> dataController;
    /// Hints left on this board.
    int hintCount = 0;
    engine::Handle<engine::Text> HintText;
    engine::Handle<GridHandller> gridHandler;
    engine::Handle<NativeShareHandler> nativeShare;
    /// The grown-ups' check in front of the shop, sharing and the store link.
    engine::Handle<ParentalGate> parentalGate;
    // The mode carousel.
    std::vector<std::shared_ptr<engine::Picture>> _mode;
    std::map<std::string, std::shared_ptr<engine::Picture>> dict;
    int counter = 1;
    engine::Handle<engine::Image> GameModeImage;

    /// The dispatcher: every dispatched button passes its own object.
    void ButtonClicked(engine::GameObject& btn);
    void GoToHome(engine::GameObject& btn);
    void GoToBack(engine::GameObject& btn);
    void GamePause(engine::GameObject& btn);
    void ResumeGame();
    void LoadScene();
    void RestartGame();
    void PlayAgain();
    void LoadLeaderBoard();
    void NextLevel();
    /// Show the carousel's picture at `val` and that mode's leaderboard.
    void setMode(int val);
    void closeSigninPanel();

protected:
    void awake() override;
    void onApplicationPause(bool paused) override;
    /// The window lost the player's focus during a board: paused as the pause button does.
    void onApplicationFocus(bool focused) override;

public:
    /// The win card offers no next level: after the last level, and on the day's board or a
    /// replay, which are no step in the levels. The card closes up where the button was.
    void hideNextLevel();
    /// Open `target` through `open`, after the grown-ups' check when the player has it on.
    void throughGate(const char* target, std::function<void()> open);

private:
    void chooseMode(const GameMode& mode);
    void chooseLevel(engine::GameObject& btn, int level);
    void hint();
    bool boardInPlay() const;
    void closeGapOf(engine::GameObject& hidden);
    ReplayPlayer* replayPlayer() const;
    void showModeLeaderboard(std::string_view pictureName);
};
