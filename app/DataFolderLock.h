#pragma once
// One game per data folder: two games on one folder would each keep their own copy of the
// player's tree and records and overwrite each other's files. The lock is taken before
// anything in the folder is opened or changed, and held until the process ends (the system
// drops it then, even after a kill).

#include <filesystem>
#include <string>

namespace app {

class DataFolderLock {
public:
    enum class Result {
        Locked,    // the folder is this game's until it ends
        InUse,     // another game holds it; nothing was changed
        Unusable,  // the folder cannot be made, opened or written
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Makes the folder when it is missing and locks it; the reason in *problem, a sentence
    /// for the player, unless the result is Locked.
    Result acquire(const std::filesystem::path& folder, std::string* problem);

    /// The lock file's name inside the data folder.
    static constexpr const char* fileName = "lumapip.lock";

private:
    int fd_ = -1;
};

}  // namespace app
