/*
 * Creates a uniquely named directory, lays out the engine's folders in it on request and deletes
 * the whole tree on destruction.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace testsupport {

TempFolder::TempFolder(std::string_view label) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("lumapip-" + std::string(label) + "-XXXXXX")).string();
    // mkdtemp writes the real name over the X's in place, so `pattern` must be writable and holds
    // the final path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "no temporary folder " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::filesystem::remove_all(path_, ignored);
}

engine::Paths TempFolder::enginePaths(const std::filesystem::path& streamingAssets) const {
    engine::Paths paths{path_ / "data", path_ / "cache", streamingAssets.empty() ? path_ / "assets" : streamingAssets};
    std::filesystem::create_directories(paths.persistentData);
    std::filesystem::create_directories(paths.temporaryCache);
    if (streamingAssets.empty()) std::filesystem::create_directories(paths.streamingAssets);
    return paths;
}

}  // namespace testsupport
