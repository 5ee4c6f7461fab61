/*
 * Turns every request into an UnknownBucket error, handed back as a refused reference or a failed
 * task depending on the method called. The location is used only as text for the message, and no
 * lookup takes place.
 */
#include "platform/filestore/UnknownBucketFileStore.h"

#include <fmt/format.h>

namespace platform {

UnknownBucketFileStore::UnknownBucketFileStore(std::string schemeAndHost, engine::Log& log)
    : schemeAndHost_(std::move(schemeAndHost)), log_(log) {}

FileStoreReference UnknownBucketFileStore::referenceFromUrl(std::string_view fullUrl) const {
    return FileStoreReference::refused(refusal(fullUrl));
}

FileStoreReference UnknownBucketFileStore::reference(std::string_view path) const {
    return FileStoreReference::refused(refusal(path));
}

std::shared_ptr<FileStoreTask> UnknownBucketFileStore::requestDownloadUrl(std::string_view objectPath) const {
    return FileStoreTask::failed(refusal(objectPath));
}

// The refusal is made in requestDownloadUrl() alone, so one call leaves one log line.
std::shared_ptr<FileStoreTask> UnknownBucketFileStore::downloadUrlNow(std::string_view objectPath) const {
    return requestDownloadUrl(objectPath);
}

// Logs as well as builds the error, so it should run once per request.
FileStoreError UnknownBucketFileStore::refusal(std::string_view location) const {
    FileStoreError error{FileStoreErrorCode::UnknownBucket,
                         fmt::format("unknown bucket \"{}\" for {}", schemeAndHost_, location)};
    log_.warning("File store: {}", error.message);
    return error;
}

}  // namespace platform
