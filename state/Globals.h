#pragma once
// The process-wide state both scenes share. It outlives every scene load: the menu hands
// the chosen level to the game scene through it, and the game hands the result back.
// Static fields only; nothing here is saved by Globals itself. Main thread only: the
// completions of outside services are delivered to the main thread before they write.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/BoardPlan.h"
#include "state/LeaderboardEntry.h"
#include "state/LimitedMoves.h"
#include "state/NoLimit.h"
#include "state/TImeLimit.h"

namespace engine {
class Picture;
}
struct UserData;

class Globals {
public:
    Globals() = delete;

    static inline std::string gridSize;  ///< board template of the chosen level, "Grid3X2" ... "Grid8x8"
    /// "NoTimeLimit", "TimeChallenge", "LimitedTries" (state/GameMode.h), or "" when none is chosen
    static inline std::string gameMode;
    static inline std::string id;               ///< the signed-in player's key in the remote tree
    static inline std::string logedInUserid;    ///< the signed-in player's e-mail address
    static inline std::string logedInUsername;  ///< the signed-in player's display name
    /// The signed-in player's picture address, as their sign-in gave it; "" when the account has none.
    static inline std::string logedInUserPicture;
    static inline bool isLogedIn = false;
    static inline int levelNo = 0;               ///< the chosen level, 1-10
    static inline bool sound = false;            ///< sound effects on
    static inline bool music = false;            ///< background music on
    static inline bool flag = false;             ///< the player has gone home from the game scene at least once
    static inline int levelScore = 0;            ///< score of the level that just ended, won or lost
    static inline std::string activeScene;       ///< "GameScene" once a board has started in this run
    static inline bool istimeIncrease = false;   ///< time boost owned: countdowns start 10 s longer
    static inline bool ismoveIncrease = false;   ///< moves boost owned: 5 more moves
    static inline bool isHintIncreased = false;  ///< hint boost owned: 5 hints instead of 2
    static inline std::vector<std::shared_ptr<engine::Picture>> downloadedImgList;
    /// The signed-in player's three mode records as last loaded, in position order
    /// (LimitedMovesMode, NoTimeLimitMode, TimeLimitMode); replaced as a whole by each load.
    static inline std::vector<std::shared_ptr<UserData>> UserDataRef;
    /// Local level records per mode. Records are shared: one updated by the star rule is
    /// seen updated by every later reader of the list.
    static inline std::vector<std::shared_ptr<NoLimit>> NolimitList;
    static inline std::vector<std::shared_ptr<TImeLimit>> TimeLimitList;
    static inline std::vector<std::shared_ptr<LimitedMoves>> limitedMoves;
    /// The next board's deal when it is not a fresh random one (the day's board, a replay);
    /// the board takes it as it deals.
    static inline std::optional<BoardPlan> nextBoard;
    /// Per leaderboard (LeaderboardPlace::key), the rows its last answer gave, lowest score
    /// first as the tree lists them: shown again while the tree cannot reach its server.
    static inline std::map<std::string, std::vector<LeaderboardEntry>> leaderboardRowsSeen;

    /// Back to the values of a fresh process (tests, and the console's fresh runs).
    static void reset();

    /// Calls visit(name, field) for every field above, in their order: the one list for
    /// whoever reads or resets the whole state (the console's `globals`, reset()). A new
    /// field joins it here.
    template <class Visit>
    static void forEachField(Visit&& visit) {
        visit("gridSize", gridSize);
        visit("gameMode", gameMode);
        visit("id", id);
        visit("logedInUserid", logedInUserid);
        visit("logedInUsername", logedInUsername);
        visit("logedInUserPicture", logedInUserPicture);
        visit("isLogedIn", isLogedIn);
        visit("levelNo", levelNo);
        visit("sound", sound);
        visit("music", music);
        visit("flag", flag);
        visit("levelScore", levelScore);
        visit("activeScene", activeScene);
        visit("istimeIncrease", istimeIncrease);
        visit("ismoveIncrease", ismoveIncrease);
        visit("isHintIncreased", isHintIncreased);
        visit("downloadedImgList", downloadedImgList);
        visit("UserDataRef", UserDataRef);
        visit("NolimitList", NolimitList);
        visit("TimeLimitList", TimeLimitList);
        visit("limitedMoves", limitedMoves);
        visit("nextBoard", nextBoard);
        visit("leaderboardRowsSeen", leaderboardRowsSeen);
    }
};
