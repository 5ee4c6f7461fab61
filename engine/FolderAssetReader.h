#pragma once
// The desktop's asset reader: the assets are plain files in the streaming-assets folder.
// A name that would leave the folder (absolute, or going up with "..") is refused with a
// log line, so that a name from data can never reach the player's other files.

#include <filesystem>

#include "engine/AssetReader.h"

namespace engine {

class Log;

class FolderAssetReader : public AssetReader {
public:
    /// `log` must outlive the reader.
    FolderAssetReader(std::filesystem::path folder, Log& log);

    std::optional<std::vector<std::uint8_t>> read(std::string_view name) const override;
    bool exists(std::string_view name) const override;

private:
    /// The file for the name, or empty (logged) when the name leaves the folder.
    std::filesystem::path locate(std::string_view name) const;

    std::filesystem::path folder_;
    Log& log_;
};

}  // namespace engine
