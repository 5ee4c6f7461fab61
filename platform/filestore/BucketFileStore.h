#pragma once
// The part that the local-folder and the web-server stores share: which locations belong
// to the bucket, the checks on object paths, and running the lookup on the worker thread.
// Subclasses say only where an object lives (`locate`).

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/Log.h"
#include "platform/ServiceThread.h"
#include "platform/filestore/FileStore.h"
#include "platform/filestore/ObjectPath.h"

namespace platform {

class BucketFileStore : public FileStore {
public:
    /// `bucket` is the name in "gs://BUCKET"; `httpBase` ("" or "http(s)://...") is a second
    /// prefix whose URLs also name this bucket's objects. The log must outlive every request.
    BucketFileStore(std::string bucket, std::string httpBase, std::weak_ptr<ServiceThread> worker, engine::Log& log);

    FileStoreReference referenceFromUrl(std::string_view fullUrl) const override;
    FileStoreReference reference(std::string_view path) const override;
    std::shared_ptr<FileStoreTask> requestDownloadUrl(std::string_view objectPath) const override;
    std::shared_ptr<FileStoreTask> downloadUrlNow(std::string_view objectPath) const override;

    /// Whether "scheme://host" (with or without the port) names this store.
    bool serves(std::string_view schemeAndHost) const;

protected:
    using Located = std::variant<std::string, FileStoreError>;  // the download URL, or why not
    /// Where the object lives. Runs on the worker thread: must only read what the constructor set.
    virtual Located locate(const ObjectPath& object) const = 0;

    const std::string& bucket() const { return bucket_; }
    engine::Log& log() const { return log_; }

private:
    /// Complete the task with where the object lives, or with why not (logged).
    void answer(const ObjectPath& object, FileStoreTask& task) const;
    FileStoreReference refuse(FileStoreErrorCode code, std::string message) const;

    std::string bucket_;
    std::string httpBase_;  // without a trailing "/"
    std::weak_ptr<ServiceThread> worker_;
    engine::Log& log_;
};

}  // namespace platform
