#pragma once
// A share as it went out: only the files that existed, with their sizes, and when.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ShareRecord {
    struct File {
        std::filesystem::path path;
        std::string mimeType;
        std::uintmax_t sizeBytes = 0;
    };
    std::vector<File> files;
    std::string subject;
    std::string text;
    std::chrono::system_clock::time_point time;
};

}  // namespace platform
