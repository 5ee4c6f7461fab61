/*
 * Fills in the path and field names for either kind of board; key() and under() both work from
 * that path.
 */
#include "leaderboard/LeaderboardPlace.h"

#include "state/GameMode.h"

LeaderboardPlace LeaderboardPlace::ofMode(const GameMode& mode) {
    return {{"LeaderBoard", std::string(mode.treeNode)}, "Score", "Name", "Level", "PicUrl"};
}

LeaderboardPlace LeaderboardPlace::ofDay(const std::string& date, const GameMode& mode) {
    return {{"Daily", date, std::string(mode.name)}, "score", "name", "moves", "picture"};
}

std::string LeaderboardPlace::key() const {
    // A mode leaderboard keeps the name it has always been known by: its mode's node.
    if (path.size() == 2 && path.front() == "LeaderBoard") return path.back();
    std::string joined;
    // No slash goes in while joined is empty, so Daily, d, m gives "Daily/d/m".
    for (const auto& node : path) joined += (joined.empty() ? "" : "/") + node;
    return joined;
}

platform::TreeRef LeaderboardPlace::under(platform::TreeRef root) const {
    // Moves the by-value parameter down one node per name; an empty path returns root itself.
    for (const auto& node : path) root = root.child(node);
    return root;
}
