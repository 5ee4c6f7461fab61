#pragma once
// How the rules read the tree: the value at an absolute path ({"Player", "abc"}), null when
// nothing is stored there. The rules call it only when an expression asks for a value.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace server::rules {

using ValueAt = std::function<nlohmann::json(const std::vector<std::string>& absolutePath)>;

}  // namespace server::rules
