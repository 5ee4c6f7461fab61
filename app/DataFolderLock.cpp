#include "app/DataFolderLock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/AtomicFile.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string systemError(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::Result DataFolderLock::acquire(const fs::path& folder, std::string* problem) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Made owner-only: the folder keeps names and e-mail addresses.
        engine::createOwnerOnlyFolders(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            *problem = "cannot use the data folder " + folder.string() + ": " +
                       (ec ? ec.message() : std::string("it is not a folder"));
            return Result::Unusable;
        }
    }
    // Opening for writing also shows that the folder can be written. The file stays once
    // made, so a game that finds the folder in use changes nothing in it.
    const fs::path file = folder / fileName;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        *problem = "cannot use the data folder " + folder.string() + ": cannot open " + file.string() + " (" +
                   systemError(errno) + ")";
        return Result::Unusable;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::Locked;
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
        *problem = "the data folder " + folder.string() +
                   " is in use by another Lumapip; close that game first, or start this one with another --data-dir";
        return Result::InUse;
    }
    *problem = "cannot lock the data folder " + folder.string() + ": " + systemError(error);
    return Result::Unusable;
}

}  // namespace app
