#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"

class LeaderBoardHandller;

namespace scenes {

/// On the leaderboard panel's note "No scores yet": shown once the shown mode's leaderboard
/// has answered without a single row, hidden while rows are shown or the answer is awaited.
/// Its hint says how to get on the board: a win, or first signing in, since the wins of a
/// player nobody has signed in as are kept on the device only.
class EmptyLeaderboardNote : public engine::Component {
public:
    engine::Handle<LeaderBoardHandller> board;
    engine::Handle<engine::GameObject> note;
    engine::Handle<engine::Text> hint;

protected:
    void update() override;
};

}  // namespace scenes
