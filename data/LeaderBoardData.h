#pragma once
// A player's row on one mode's leaderboard, as the tree keeps it under
// LeaderBoard/{mode}/{id}. The fields, in this order, are also its JSON form.

#include <string>

struct LeaderBoardData {
    std::string Name;
    std::string PicUrl;
    int Level = 0;
    int Rank = 0;  ///< never changed
    int Score = 0;

    std::string ToJson() const;
};
