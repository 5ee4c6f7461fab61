#pragma once
// Where a leaderboard's entries live in the tree and which of each entry's fields the rows
// show: a mode's own leaderboard and a day's board of a mode are read the same way.

#include <string>
#include <vector>

#include "platform/tree/TreeRef.h"
#include "platform/tree/TreeValue.h"

struct GameMode;

class LeaderboardPlace {
public:
    /// The node names from the root down to the node whose children are the entries.
    std::vector<std::string> path;
    std::string scoreField;
    std::string nameField;
    /// Shown in the rank column, under the label `rankLabel` (English).
    std::string rankField;
    std::string rankLabel;
    std::string pictureField;
    /// Between equal scores, the entry with the lower value of the first of these fields that
    /// differs ranks above (fewer moves, then fewer seconds on a day's board).
    std::vector<std::string> tieFields;

    /// "LeaderBoard/{mode}": Score, Name, Level (in the rank column, as "Level"), PicUrl.
    static LeaderboardPlace ofMode(const GameMode& mode);
    /// "Daily/{date}/{mode}": score, name, moves (in the rank column, as "Moves"), picture; ties go to the
    /// fewer moves, then the fewer seconds.
    static LeaderboardPlace ofDay(const std::string& date, const GameMode& mode);

    /// The date of a day's board ("YYYY-MM-DD"); "" for a mode's own leaderboard.
    std::string date() const;
    /// The mode of a day's board; none for a mode's own leaderboard.
    const GameMode* dayMode() const;
    /// The path joined by "/", or the mode's node alone for a mode leaderboard.
    std::string key() const;
    /// The entries' node under `root`.
    platform::TreeRef under(platform::TreeRef root) const;
    /// Whether entry `a` ranks above entry `b`: a higher score, or an equal one that wins on the
    /// tie fields. A field that is not a number ranks below one that is.
    bool ranksAbove(const platform::TreeValue& a, const platform::TreeValue& b) const;
};
