#pragma once
// The file store's routes: GET and HEAD /storage/<bucket>/<object path> answered from the
// file <root>/<bucket>/<object path>, with a strong ETag from the content, Last-Modified,
// conditional requests (304) and a single byte range (206, 416). A path that could lead out
// of the root (dot segments, encoded slashes, NUL, a symbolic link pointing outside) is
// refused with a log line and never opened.
//
//     StorageRoutes storage(root, log);
//     if (auto response = storage.handle(request)) return *response;  // else not a storage path

#include <filesystem>
#include <optional>

#include "engine/Log.h"
#include "server/http/HttpTypes.h"

namespace server::storage {

class StorageRoutes {
public:
    /// Serves the buckets that are folders of `root`. The log must outlive the routes. Any thread
    /// may call handle() at the same time.
    StorageRoutes(std::filesystem::path root, engine::Log& log);

    /// The answer to a request for /storage/...; nullopt when the target is not a storage path.
    /// A HEAD answer carries the Content-Length of the body it leaves out: send it as it is.
    std::optional<http::Response> handle(const http::Request& request) const;

private:
    std::filesystem::path root_;  // canonical when it exists
    engine::Log& log_;
};

}  // namespace server::storage
