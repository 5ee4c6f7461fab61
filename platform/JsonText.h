#pragma once
// Reading a text field of a JSON document that came from outside (a file, a server's answer)
// without trusting its shape.

#include <string>

#include <nlohmann/json.hpp>

namespace platform {

/// The text under `key` of `object`; "" when `object` is no object, or the field is missing
/// or not a text. Any thread.
std::string jsonText(const nlohmann::json& object, const char* key);

}  // namespace platform
