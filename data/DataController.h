#pragma once
// Every read and write of player data in the remote tree goes through the data controller
// of the current scene: a new player's records, the player's three mode records, a won
// level's score, level and star status, single-value reads, the leaders list and the
// boost flags.
//
// Writes are issued and never awaited. Reads answer at once with the value already held and
// refresh it when the tree answers; every answer arrives on the main thread, and one that
// arrives after this controller's scene has ended is dropped.
//
// Index: record creation and load; progress writes; single-value reads; leaders; boosts.

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "state/FinishedBoard.h"

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/PictureDisplay.h"
#include "platform/tree/TreeListener.h"
#include "platform/tree/TreeRef.h"

namespace engine {
class WebRequest;
}
struct UserData;
struct GameMode;

class DataController : public engine::Component {
public:
    platform::TreeRef playerInfoRef;
    platform::TreeRef leaderboardRef;
    static constexpr int MaxScores = 5;
    /// The leaders text list: a title line, then one line per entry, best first.
    std::vector<std::string> leaderBoard;
    engine::Handle<engine::PictureDisplay> img;
    std::shared_ptr<engine::WebRequest> imgUrl;
    std::optional<std::string> _Email;
    std::optional<std::string> _name;
    int _levelNo = 0;
    int _score = 0;
    /// This controller's held mode records, in position order: LimitedMovesMode,
    /// NoTimeLimitMode, TimeLimitMode.
    std::vector<std::shared_ptr<UserData>> userData;
    int playerscore = 0;
    int movesStatus = 0;
    int timeStatus = 0;
    int hintStatus = 0;
    std::optional<std::string> levelNo;
    int UserScore = 0;
    int Mode1lvl = 0, Mode2lvl = 0, Mode3lvl = 0;
    int Mode1Score = 0, Mode2Score = 0, Mode3Score = 0;
    std::optional<std::string> StarStatus;
    std::optional<std::string> str;

    // --- record creation and load ---------------------------------------------------------
    /// Create a new player's three mode records and three leaderboard entries, then load them.
    /// The caller sets Globals::id to `id` first.
    void writeNewUser(const std::string& id, const std::string& email, const std::string& name, int level, int score,
                      const std::string& profilePic);
    /// Load the player's three mode records into userData and Globals::UserDataRef.
    void GetPlayerInfo();
    /// A load of GetPlayerInfo has not been answered yet (neither records nor a failure).
    bool loadingPlayerInfo() const { return playerInfoLoads_ > 0; }

    // --- progress writes (after a win) ----------------------------------------------------
    /// The signed-in player's entry of the day's board `board` under Daily/{date}/{mode}/{uid}
    /// (score, moves, seconds, and the signed-in player's name and picture), merged so that the
    /// better entry stays: a higher score, or the same one in fewer moves, then in fewer
    /// seconds. Signed out, nothing is sent. Offline, it waits in the tree's outbox and is
    /// sent once the server answers.
    void SendDailyWin(const FinishedBoard& board);
    void UpdateScoreToNoTimeLimitMode(int score);
    void UpdateScoreToTimeLimitMode(int score);
    void UpdateScoreLimitedTriesMode(int score);
    void UpdateLevelToNoTimeLimitMode(int level, int starValue, bool status);
    void UpdateLevelToTimeLimitMode(int level, int starValue, bool status);
    void UpdateLevelToLimitedTriesMode(int level, int starValue, bool status);
    /// A won level of `mode`: its score and the level in one write, so that the server bounds
    /// the score by what that level's board can give. The level only grows (the highest won).
    void UpdateWin(const GameMode& mode, int score, int level);
    void UpdateLevelNumber(int levelNo);
    void UpdateScore(int score);

    // --- single-value reads: each returns the held value and refreshes it ------------------
    int GetHintInAppStatus();
    int GetTimeInAppStatus();
    int GetMovesInAppStatus();
    int GetPreviousScore();
    std::optional<std::string> GetLevelNo();
    int GetScore();
    void GetNoTimeLimitLevelData();
    void GetTimeLimitLevelData();
    void GetLtdMoveData();

    // --- leaders list and boosts ----------------------------------------------------------
    /// Add a score to the five best of all players (a transaction on "Leaders").
    void AddScore(int score);
    void UpdateHintInApp(int status);
    void UpdateTimeInApp(int status);
    void UpdateMovesInApp(int status);

    /// The text with the character at `index` replaced by `ch`; same length.
    static std::string replaceChar(const std::string& str, char ch, int index);

protected:
    void awake() override;
    void update() override;
    /// Follow "Leaders", best first, into leaderBoard.
    void StartListener();

private:
    engine::Routine FetchTextures(std::string profilePic);
    /// Joins `change` into the player's record field of the mode (and, when asked, copies the
    /// merged value into the leaderboard entry in the same commit).
    void progressMerge(const GameMode& mode, const char* field, platform::TreeMergeChange change,
                       bool alsoOnLeaderboard);
    void scoreWrite(const GameMode& mode, int score);
    void levelWrite(const GameMode& mode, int level, int starValue, bool status);
    void CalculateStarValue(int Levelno, int starValue);
    void boostWrite(const char* key, int status, bool& globalFlag);
    /// The boost read: returns the held `status` and refreshes it from the player node;
    /// an owned boost also sets `globalFlag`.
    int boostRead(const char* key, int DataController::*status, bool& globalFlag);
    /// The player's node, or an invalid reference (with no write) when nobody signed in.
    platform::TreeRef playerNode(const platform::TreeRef& base) const;
    template <class Apply>
    void readChildRecords(const platform::TreeRef& node, bool logFaults, Apply apply);
    void readModeRecord(const GameMode& mode, int DataController::*level, int DataController::*score, bool withStars);

    platform::TreeListener leadersListener_;
    // The player's records could not be read while the server was away: read them once it is back.
    bool recordsAwaitServer_ = false;
    int playerInfoLoads_ = 0;  // GetPlayerInfo reads not answered yet
};
