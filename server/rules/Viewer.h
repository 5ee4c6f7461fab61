#pragma once
// Who asks: the signed-in player, or nobody (a request without a valid token).

#include <optional>
#include <string>

namespace server::rules {

struct Viewer {
    std::optional<std::string> uid;  ///< none when signed out; rules see `auth` as null then
};

}  // namespace server::rules
