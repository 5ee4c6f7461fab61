#pragma once
// The board of one level, on the board template's top object: it deals the pictures,
// judges the presses two at a time, keeps the running score, and ends the level, won or
// lost (by moves, or by time when the clock says so). Its tiles are the object's direct
// children.

#include <memory>
#include <optional>
#include <vector>

#include "board/BoardRecorder.h"
#include "board/LossReason.h"
#include "board/TwoPlayerTurns.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/ui/Text.h"
#include "platform/play/BoardPlay.h"

namespace engine {
class Picture;
}
class UIHandller;
class SoundManager;
class DataController;
class DatabaseManager;
class Timer;
struct GameMode;

class GridHandller : public engine::Component {
public:
    using TileList = std::vector<engine::Handle<engine::GameObject>>;
    using PictureList = std::vector<std::shared_ptr<engine::Picture>>;

    /// Every tile of the board (set by the template).
    TileList imageButton;
    /// The pictures drawn for this board; then the dealing pool.
    PictureList cellTexturesUsing;
    /// Face-up tiles of the attempt in progress, in press order.
    TileList tilesCurrentlyActive;
    /// One entry per match since the last pair was turned back: the score doubles from the second on.
    TileList matchTiles;
    PictureList temp;
    PictureList temp2;
    engine::Handle<engine::GameObject> currentlySlctdTile;
    /// First tile of the open attempt; none when no attempt is open.
    engine::Handle<engine::GameObject> previouslySlctdTile;
    int PreviouslySlctdTileID = 0;
    /// Pairs that complete the board (set by the template).
    int targetMatch = 0;
    int matchesAchieved = 0;
    engine::Handle<UIHandller> uiHandler;
    /// The level's running score. It stops at the largest int rather than wrap around.
    int tries = 0;
    engine::Handle<engine::Text> noOfTriesText;
    engine::Handle<engine::Text> timerText;
    /// Distinct pictures the board uses (set by the template).
    int maxTexture = 0;
    engine::Handle<engine::Text> Score;
    engine::Handle<SoundManager> soundManager;
    engine::Handle<engine::GameObject> ProgressBar;
    engine::Handle<engine::GameObject> moves;
    /// Presses left in "LimitedTries" (the template gives the budget).
    int noOfMoves = 0;
    /// Full time of a "TimeChallenge" countdown, in seconds (set by the template).
    float timerValue = 0;
    engine::Handle<engine::GameObject> Explosion1;
    engine::Handle<engine::GameObject> Explosion2;
    engine::Handle<DataController> dataController;
    /// How long a hint shows every picture, in seconds (set by the template).
    float hintTime = 0;
    engine::Handle<DatabaseManager> db;
    /// Tiles pressed in the open attempt; a hint leaves them face up.
    TileList clickedTile;
    /// Stars of the finished level.
    int str1 = 0;
    int minScore = 0;
    int maxScore = 0;
    int count = 0;

    /// Draw maxTexture pictures at random from `downloaded` and deal each to two tiles.
    /// Called by the board's creator right after the template is made, before the board
    /// starts. A list shorter than maxTexture is topped up with numbered faces (logged).
    void GetRandomImagesFromDownloadedList(const PictureList& downloaded);
    /// Deal the drawn pictures twice over, in random order, onto the tiles.
    void PlaceAllTexturesOnGrid(const PictureList& drawn);
    /// One press on the face-down tile `tile`; bound through each tile's button. A replay
    /// takes only its recorded presses: the player's own are ignored while it plays.
    void MatchTiles(engine::GameObject& tile);
    /// One recorded press of a replay, judged as the player's was (the ReplayPlayer makes them).
    void PlayRecordedPress(engine::GameObject& tile);
    /// Show every face for hintTime seconds; the open attempt stays face up after.
    void AllImages();
    /// The reveal itself.
    engine::Routine EnableGridForASecond(float seconds);
    /// Count a matched pair; the last one wins the level.
    void ScoringSystem();
    /// The stars of a won level, stored in the level's record.
    void CalculationForStar();
    /// "LimitedTries": with no press left and pairs still open, the level is lost.
    void CheckMovesLeft();
    /// The level is lost: the board takes no more presses, stays in view for a beat so
    /// that the last press is seen, then gives way to the lose card, which says why.
    /// Only the first call counts.
    void LoseLevel(LossReason why);
    /// Won or lost: the board is only waiting for its pop-up.
    bool levelOver() const { return levelOver_; }

    /// Seconds the lost board stays in view before the lose card.
    static constexpr double kLoseBeatSeconds = 0.6;

    /// The board's start has run (the header is prepared and the banner requested).
    bool hasStarted() const { return started_; }

    /// The deal, the presses and the board time of this board, for its replay.
    const BoardRecorder& recorder() const { return recorder_; }
    /// The board as it ended (kept as statistics and a replay unless it is a replay itself);
    /// none while it is being played.
    const std::optional<FinishedBoard>& finishedBoard() const { return finished_; }
    /// Whose turn it is and the two scores; only a two-player board keeps them.
    const TwoPlayerTurns& turns() const { return turns_; }
    /// Whether two players take turns at this board (its mode was chosen before it started).
    bool twoPlayers() const;

protected:
    void start() override;
    void update() override;

private:
    void judgePress(engine::GameObject& tile);
    void SetUI();
    engine::Routine AfterEffects(engine::Handle<engine::GameObject> P1, engine::Handle<engine::GameObject> P2);
    engine::Routine ShowPopUp();
    engine::Routine ShowLoseCard(LossReason why);
    void hideLevelChip();
    Timer* clock() const;
    play::BoardPlay& rules();
    void showMoves();
    void hideBanner();
    void saveLevelRecord();
    void sendProgress(int level, const GameMode& mode);
    bool dealPlanned(const PictureList& downloaded);
    void recordDeal(const PictureList& pool);
    void keepFinishedBoard(bool won);
    void showTurns();
    engine::Routine ShowTwoPlayerResult();

    bool started_ = false;
    bool levelOver_ = false;
    BoardRecorder recorder_;
    std::optional<play::BoardPlay> rules_;
    std::optional<FinishedBoard> finished_;
    float startTimerValue_ = 0;
    int startMoves_ = 0;
    TwoPlayerTurns turns_;
    engine::Handle<engine::Text> turnText_;
    engine::Handle<engine::Text> turnScoresText_;
};
