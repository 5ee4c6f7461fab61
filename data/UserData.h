#pragma once
// A player's progress in one mode, as the tree keeps it under Player/{id}/{mode}. The
// fields, in this order, are also its JSON form. A text the tree did not hold is "no text".

#include <optional>
#include <string>

struct UserData {
    std::optional<std::string> Email;
    std::optional<std::string> StarStatus;  ///< ten characters, "|" for a level not won, "1" for a won one
    std::optional<std::string> Name;
    int Level = 0;  ///< the last level won in the mode
    int Score = 0;  ///< the score of that win
    int HintInAppStatus = 0;
    int TimeInAppStatus = 0;
    int MovesInAppStatus = 0;

    /// The JSON object written whole to a new player's mode nodes.
    std::string ToJson() const;
    /// The diagnostic text form (the star status is not part of it).
    std::string ToString() const;
};
