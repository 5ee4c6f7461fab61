#pragma once
// Where the server finds its file store when no --storage-root is given: the folder "storage"
// beside the executable, which the build fills with the game's 32 tile pictures in the
// default bucket's layout (storage/lumapip-pictures/Images/1.png ... 32.png).

#include <filesystem>

namespace server::storage {

/// "<folder of the running executable>/storage"; "storage" in the working folder when the
/// executable's own path cannot be read.
std::filesystem::path defaultStorageRoot();

}  // namespace server::storage
