#pragma once
// What a banner load asks for. The game sends the default request: nothing added.

#include <map>
#include <string>
#include <vector>

namespace platform {

struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::string> testDeviceIds;
    std::map<std::string, std::string> extras;
};

}  // namespace platform
