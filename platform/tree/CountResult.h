#pragma once
// The outcome of counting a node's children: how many there were, or why they could not be
// counted (a refused path, an unreachable server).

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

struct CountResult {
    std::optional<std::size_t> count;
    std::string error;  // why there is no count
};

}  // namespace platform
