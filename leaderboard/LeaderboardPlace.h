#pragma once
// Where a leaderboard's entries live in the tree and which of each entry's fields the rows
// show: a mode's own leaderboard and a day's board of a mode are read the same way.

#include <string>
#include <vector>

#include "platform/tree/TreeRef.h"

struct GameMode;

class LeaderboardPlace {
public:
    /// The node names from the root down to the node whose children are the entries.
    std::vector<std::string> path;
    std::string scoreField;
    std::string nameField;
    /// Shown in the rank column.
    std::string rankField;
    std::string pictureField;

    /// "LeaderBoard/{mode}": Score, Name, Level (in the rank column), PicUrl.
    static LeaderboardPlace ofMode(const GameMode& mode);
    /// "Daily/{date}/{mode}": score, name, moves (in the rank column), picture.
    static LeaderboardPlace ofDay(const std::string& date, const GameMode& mode);

    /// The path joined by "/", or the mode's node alone for a mode leaderboard.
    std::string key() const;
    /// The entries' node under `root`.
    platform::TreeRef under(platform::TreeRef root) const;
};
