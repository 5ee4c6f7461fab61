#pragma once
// A folder of a test's (or a benchmark's) own under the system's temporary folder, empty at
// the start and removed with everything in it when the object ends.

#include <filesystem>
#include <string_view>

#include "engine/Paths.h"

namespace testsupport {

class TempFolder {
public:
    /// Makes "lumapip-<label>-XXXXXX"; throws when the system refuses, which fails the test.
    explicit TempFolder(std::string_view label = "test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    std::string string() const { return path_.string(); }

    /// The engine's folders inside this one: "data" and "cache", made now, and the
    /// streaming assets given, or an empty "assets" folder made now when none is given.
    engine::Paths enginePaths(const std::filesystem::path& streamingAssets = {}) const;

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
