/*
 * Serialises one leaderboard row as compact JSON.
 */
#include "data/LeaderBoardData.h"

#include <nlohmann/json.hpp>

std::string LeaderBoardData::ToJson() const {
    nlohmann::ordered_json json;
    json["Name"] = Name;
    json["PicUrl"] = PicUrl;
    json["Level"] = Level;
    json["Rank"] = Rank;
    json["Score"] = Score;
    // Invalid UTF-8 becomes U+FFFD here; the default handler would throw.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
