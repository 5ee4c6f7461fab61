/*
 * Answers a wrong shape with an empty string, where a direct typed read would throw.
 */
#include "platform/JsonText.h"

namespace platform {

std::string jsonText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace platform
