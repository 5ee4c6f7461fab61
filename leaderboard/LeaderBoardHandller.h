#pragma once
// The leaderboard panel's controller, on the scene object "LeaderBoardHandller": shows one
// mode's (or one day's board's) five best players at a time, best first, as rows made from "Prefabs/UserProfile"
// under `layout`. The same class carries the panel's own sign-in controls, defined in
// LeaderBoardHandllerSignIn.cpp.
//
// Each shown mode keeps a listener on its leaderboard node, so the rows follow the tree
// while the panel is open: every answer rebuilds the rows from that answer alone. Showing
// another mode ends the earlier mode's listener; the object's end ends them all. While the
// tree cannot reach its server, a leaderboard that has not answered shows the rows of its
// last answer in this run (Globals::leaderboardRowsSeen).

#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/English.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "platform/signin/GoogleSignInConfiguration.h"
#include "platform/tree/TreeListener.h"
#include "platform/tree/TreeRef.h"
#include "state/LeaderboardEntry.h"
#include "state/LeaderboardPlace.h"

namespace platform {
struct ValueEvent;
struct GoogleSignInResult;
struct FacebookLoginResult;
struct FacebookGraphResult;
}  // namespace platform
class LeaderboardDetailBox;
struct GameMode;

class LeaderBoardHandller : public engine::Component {
public:
    // --- the mode leaderboards --------------------------------------------------------------
    /// The container of the rows (set in the scene); rows are its children, best first.
    engine::Handle<engine::GameObject> layout;
    /// The entries of the shown mode, as last shown.
    std::vector<LeaderboardEntry> leaderBoardRecordsData;

    /// Show the "NoTimeLimitMode" leaderboard (the panel opens with it).
    void NoTimeLimitModeLeaderboard();
    /// Show the "TimeLimitMode" leaderboard.
    void TimeLimitModeLeaderboard();
    /// Show the "LimitedMovesMode" leaderboard.
    void LimitedMovesModeLeaderboard();
    /// Show that mode's leaderboard.
    void showModeLeaderboard(const GameMode& gameMode);
    /// Show the leaderboard of that day's board of the mode (date "YYYY-MM-DD"): the same
    /// rows, the moves in the rank column.
    void showDailyLeaderboard(const std::string& date, const GameMode& gameMode);
    /// Put the highest score first and make one row per entry that has scored, in place of
    /// the rows shown before.
    void showNewRecords();

    /// The tree's name of the shown mode ("Daily/{date}/{mode}" for a day's board); "" before
    /// the first one is shown.
    const std::string& shownMode() const { return shownMode_; }
    /// Where the shown leaderboard lives; empty before the first one is shown.
    const LeaderboardPlace& shownPlace() const { return shownPlace_; }
    /// Whether the shown mode's leaderboard has answered since it was shown: its rows, none
    /// perhaps, are then on screen.
    bool answered() const { return answered_; }
    /// The rows on screen under `layout`, in order; rows on their way out are left out.
    std::vector<LeaderboardDetailBox*> shownRows() const;

    /// Under the rows: the signed-in player's rank and score when the five best leave them
    /// out, or, with nobody signed in, that signing in puts the player's wins on the board
    /// (set in the scene; empty text otherwise).
    engine::Handle<engine::Text> ownRankText;
    /// Shown while the tree cannot reach its server; the rows are then the last ones had.
    engine::Handle<engine::GameObject> offlineNote;
    /// What the panel says to a player nobody has signed in as: their wins stay on the device.
    static constexpr const char* kSignInToBeOnIt = engine::english("Sign in to be on the leaderboard");
    /// The text of the own-rank line; "" when there is none.
    std::string ownRankLine() const { return ownRankText ? ownRankText->text : std::string(); }

    // --- sign-in on the leaderboard screen (LeaderBoardHandllerSignIn.cpp) ------------------
    /// The node "Leaderboards", taken when the object is created.
    platform::TreeRef playerDbRef;
    /// What the Google control asks the device sign-in for: the sign-in panel's own.
    platform::GoogleSignInConfiguration configuration;

    /// Runs once when the object is created: continue with the signed-in player's details.
    void x();
    /// An anonymous player's name and e-mail go beside their leaderboard entry; every call
    /// marks the continue step as done.
    void ContinueWithUserDetails(const std::string& playername, const std::string& email);
    /// The panel's Google control.
    void ContinueWithGoogle();
    /// The device Google sign-in has ended (on the main thread).
    void OnAuthenticationFinished(const platform::GoogleSignInResult& task);
    /// The panel's Facebook control.
    void ContinueWithFacebook();
    /// The Facebook login has ended (on the main thread).
    void LoginCallBack(const platform::FacebookLoginResult& result);
    /// The graph has answered (on the main thread).
    void GetUserDetails(const platform::FacebookGraphResult& result);

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void showLeaderboard(const LeaderboardPlace& place);
    void onModeRecords(const std::string& modeNode, const platform::ValueEvent& event);
    void removeRows();
    void showOwnRank(const std::string& modeNode);
    /// `source`: the English line `text` translates, so that it follows a change of language.
    void setOwnRankLine(const std::string& text, const std::string& source = "");

    LeaderboardPlace shownPlace_;
    std::string shownMode_;
    bool answered_ = false;
    std::map<std::string, platform::TreeListener, std::less<>> modeListeners_;
};
