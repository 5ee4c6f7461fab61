/*
 * Writes a player's progress as compact JSON and as a bracketed line for diagnostics; in both, a
 * text that is not held comes out empty.
 */
#include "data/UserData.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

std::string UserData::ToJson() const {
    nlohmann::ordered_json json;
    json["Email"] = Email.value_or("");
    json["StarStatus"] = StarStatus.value_or("");
    json["Name"] = Name.value_or("");
    json["Level"] = Level;
    json["Score"] = Score;
    json["HintInAppStatus"] = HintInAppStatus;
    json["TimeInAppStatus"] = TimeInAppStatus;
    json["MovesInAppStatus"] = MovesInAppStatus;
    // The replace handler writes U+FFFD for invalid UTF-8 in a name, where the default one would
    // throw.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string UserData::ToString() const {
    return fmt::format("[Email ::{},name ::{},level ::{},score ::{},hint ::{},time ::{},moves ::{}]",
                       Email.value_or(""), Name.value_or(""), Level, Score, HintInAppStatus, TimeInAppStatus,
                       MovesInAppStatus);
}
