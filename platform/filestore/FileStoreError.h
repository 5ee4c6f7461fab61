#pragma once
// Why a file store request did not give a download URL.

#include <string>

namespace platform {

enum class FileStoreErrorCode {
    None,
    ObjectNotFound,   // the location is well formed but nothing is stored there
    UnknownBucket,    // the location names a bucket or host this store does not serve
    InvalidLocation,  // the location is malformed or would leave the bucket ("..", empty segments)
    Cancelled,        // the caller cancelled the request before it completed
    Unavailable,      // the store was shut down before the request could run
};

struct FileStoreError {
    FileStoreErrorCode code = FileStoreErrorCode::None;
    std::string message;
};

}  // namespace platform
