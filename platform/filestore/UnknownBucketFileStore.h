#pragma once
// What the registry hands out for a "scheme://host" that names no store it has: every
// location is refused, so a caller with a wrong bucket setting gets failed requests and a
// log line instead of a missing instance.

#include <string>

#include "engine/Log.h"
#include "platform/filestore/FileStore.h"

namespace platform {

class UnknownBucketFileStore : public FileStore {
public:
    /// `schemeAndHost` is kept for the messages. The log must outlive the store.
    UnknownBucketFileStore(std::string schemeAndHost, engine::Log& log);

    FileStoreReference referenceFromUrl(std::string_view fullUrl) const override;
    FileStoreReference reference(std::string_view path) const override;
    std::shared_ptr<FileStoreTask> requestDownloadUrl(std::string_view objectPath) const override;
    std::shared_ptr<FileStoreTask> downloadUrlNow(std::string_view objectPath) const override;

private:
    FileStoreError refusal(std::string_view location) const;

    std::string schemeAndHost_;
    engine::Log& log_;
};

}  // namespace platform
