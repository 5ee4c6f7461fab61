#pragma once
// The screen controller: one per scene, on the object named "UIHandler". It holds the
// scene's panels and texts; the board, the image check and sign-in show and hide those
// panels and write those texts directly. A panel is shown or hidden as a whole.

#include <map>
#include <memory>
#include <string>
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
class NativeShareHandler;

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
    engine::Handle<engine::GameObject> LevelSlctnPanel;
    /// The win screen; its object is named "WinScreen", which chooses the level-up sound.
    engine::Handle<engine::GameObject> WinPopUp;
    engine::Handle<engine::GameObject> LoosePopUp;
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
    // The mode carousel.
    std::vector<std::shared_ptr<engine::Picture>> _mode;
    std::map<std::string, std::shared_ptr<engine::Picture>> dict;
    int counter = 0;
    engine::Handle<engine::Image> GameModeImage;
};
