#pragma once
// A file handed to the share sheet.

#include <filesystem>
#include <string>

namespace platform {

struct ShareFile {
    std::filesystem::path path;
    /// "image/png"; empty when the caller names no type.
    std::string mimeType;
};

}  // namespace platform
