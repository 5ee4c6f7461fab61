#pragma once
// Where the file store's pictures come from; taken from the game's settings file.

#include <filesystem>
#include <string>

namespace platform {

struct FileStoreSettings {
    /// The bucket's name, as in "gs://BUCKET/Images/7.png".
    std::string bucket;
    /// Empty: objects are served from `picturesFolder` as file:// URLs. "http://..." or
    /// "https://...": objects are served by that web server, "Images/7.png" at httpBase + "/Images/7.png".
    std::string httpBase;
    /// The folder that holds the bucket's "Images/" objects (the streaming-assets folder "Images").
    std::filesystem::path picturesFolder;
};

}  // namespace platform
