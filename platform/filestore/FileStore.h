#pragma once
// A hosted file store, one instance per "scheme://host" (for buckets: "gs://BUCKET"). It
// turns an object's location into a reference, and a reference into an asynchronous
// request for a URL from which the object can be downloaded.

#include <memory>
#include <string_view>

#include "platform/filestore/FileStoreReference.h"
#include "platform/filestore/FileStoreTask.h"

namespace platform {

class FileStore : public std::enable_shared_from_this<FileStore> {
public:
    virtual ~FileStore() = default;

    /// A reference for a whole location such as "gs://BUCKET/Images/7.png". A location this
    /// store does not serve gives a reference whose request fails. Main thread.
    virtual FileStoreReference referenceFromUrl(std::string_view fullUrl) const = 0;
    /// A reference for a path inside this store's bucket, such as "Images/7.png". Main thread.
    virtual FileStoreReference reference(std::string_view path) const = 0;
    /// Starts the download-URL request for an object path of this store; what
    /// FileStoreReference::requestDownloadUrl calls. Returns at once; the task completes on a
    /// worker thread. Any thread.
    virtual std::shared_ptr<FileStoreTask> requestDownloadUrl(std::string_view objectPath) const = 0;
    /// The same answer as requestDownloadUrl, worked out on the calling thread: the task has
    /// completed when it is returned. For a caller that needs many addresses at once and
    /// would otherwise wait a frame for each. Any thread.
    virtual std::shared_ptr<FileStoreTask> downloadUrlNow(std::string_view objectPath) const = 0;
};

}  // namespace platform
