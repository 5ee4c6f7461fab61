#pragma once
#include "engine/Component.h"
#include "engine/GameObject.h"

class LeaderBoardHandller;

namespace scenes {

/// On the leaderboard panel's note "No scores yet": shown once the shown mode's leaderboard
/// has answered without a single row, hidden while rows are shown or the answer is awaited.
class EmptyLeaderboardNote : public engine::Component {
public:
    engine::Handle<LeaderBoardHandller> board;
    engine::Handle<engine::GameObject> note;

protected:
    void update() override;
};

}  // namespace scenes
