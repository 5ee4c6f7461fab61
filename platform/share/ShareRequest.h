#pragma once
// What the game hands to the share sheet: files, an optional subject and a text.

#include <string>
#include <vector>

#include "platform/share/ShareFile.h"

namespace platform {

struct ShareRequest {
    std::vector<ShareFile> files;
    std::string subject;
    std::string text;
};

}  // namespace platform
