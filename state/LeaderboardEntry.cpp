/*
 * Puts an entry's texts on one line, leaving out Key.
 */
#include "state/LeaderboardEntry.h"

std::string LeaderboardEntry::ToString() const {
    return "Name : " + UID + " ,Score :" + Score + ",Rank:" + Rank + ",Pic:" + PicUrl;
}
