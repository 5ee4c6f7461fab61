#pragma once
// One player's line of a mode leaderboard, carried from the tree to a row: the player's
// name, score, level (shown in the rank column) and picture address, all as text.

#include <string>

class LeaderboardEntry {
public:
    /// The player's name (not the id).
    std::string UID;
    std::string Score;
    /// The player's level in the mode: the rank column shows it.
    std::string Rank;
    std::string PicUrl;
    /// The entry's key in the tree: the player's id.
    std::string Key;

    /// "Name : {UID} ,Score :{Score},Rank:{Rank},Pic:{PicUrl}"; an empty field leaves its place empty.
    std::string ToString() const;

    bool operator==(const LeaderboardEntry&) const = default;
};
