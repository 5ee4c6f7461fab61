#pragma once
// The file store's routes: GET and HEAD /storage/<bucket>/<object path> answered from the
// file <root>/<bucket>/<object path>, with a strong ETag from the content, Last-Modified,
// conditional requests (304) and a single byte range (206, 416). A path that could lead out
// of the root (dot segments, encoded slashes, NUL, a symbolic link pointing outside) is
// refused with a log line and never opened.
//
// Each file's bytes, tag and headers are read once per version of the file (its inode, size,
// change and modification times) and kept, so a request costs an open beneath the root (a
// path without links needs no other resolution), a stat and a copy of the kept bytes, not a
// read and a digest. Files too big to keep are read for each request.
//
//     StorageRoutes storage(root, log);
//     if (auto response = storage.handle(request)) return *response;  // else not a storage path

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "server/http/HttpTypes.h"

namespace server::storage {

class StorageRoutes {
public:
    /// Serves the buckets that are folders of `root`. The log must outlive the routes. Any thread
    /// may call handle() at the same time.
    StorageRoutes(std::filesystem::path root, engine::Log& log);
    StorageRoutes(const StorageRoutes&) = delete;
    StorageRoutes& operator=(const StorageRoutes&) = delete;

    /// The answer to a request for /storage/...; nullopt when the target is not a storage path.
    /// A HEAD answer carries the Content-Length of the body it leaves out: send it as it is.
    std::optional<http::Response> handle(const http::Request& request) const;

private:
    /// Closes the descriptor it holds when it ends.
    class FileDescriptor {
    public:
        explicit FileDescriptor(int fd = -1) : fd_(fd) {}
        ~FileDescriptor() {
            if (fd_ >= 0) ::close(fd_);
        }
        FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
        FileDescriptor& operator=(FileDescriptor&& other) noexcept {
            std::swap(fd_, other.fd_);
            return *this;
        }
        int get() const { return fd_; }
        explicit operator bool() const { return fd_ >= 0; }

    private:
        int fd_;
    };
    using FileId = std::pair<dev_t, ino_t>;
    /// What the answers for one version of one file need.
    struct Version {
        off_t size = 0;
        timespec changed{};
        timespec modified{};
        std::string content;
        std::string tag;
        std::string lastModified;
    };
    /// The kept version of the open `file` when `status` (its stat) still describes it, else
    /// the file read anew; nullptr when it cannot be read.
    std::shared_ptr<const Version> versionOf(int file, const struct stat& status) const;

    std::filesystem::path root_;  // canonical when it exists
    FileDescriptor rootFd_;       // the root's folder, to open paths beneath it
    engine::Log& log_;
    mutable std::shared_mutex keptMutex_;
    mutable std::map<FileId, std::shared_ptr<const Version>> kept_;
    mutable std::size_t keptBytes_ = 0;
};

}  // namespace server::storage
