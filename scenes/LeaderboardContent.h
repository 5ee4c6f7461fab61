#pragma once
// The leaderboard's scene content: the row template "Prefabs/UserProfile" and the
// "LeaderBoardHandller" object that fills the leaderboard panel's row container.

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class LeaderBoardHandller;

namespace scenes {

/// Width and height of one leaderboard row; rows are stacked in a container this wide.
inline constexpr float kLeaderboardRowWidth = 600;
inline constexpr float kLeaderboardRowHeight = 130;

/// Register "Prefabs/UserProfile": a card with the player's round picture (a neutral
/// placeholder until it loads), name, level and score.
void registerLeaderboardTemplates(engine::Engine& engine);

/// Add the object "LeaderBoardHandller" at the end of `sceneRoot`'s children, with its
/// controller showing rows under `rowContainer` (which should be kLeaderboardRowWidth wide
/// and five rows tall). Both belong to the scene being built; returns the controller.
LeaderBoardHandller& addLeaderboardHandler(engine::GameObject& sceneRoot, engine::GameObject& rowContainer);

}  // namespace scenes
