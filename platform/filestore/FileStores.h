#pragma once
// The file store instances of the game: the default one, built from the settings, and the
// one for a given "scheme://host". Owns the worker thread on which every request runs.

#include <memory>
#include <string_view>

#include "engine/Log.h"
#include "platform/ServiceThread.h"
#include "platform/filestore/FileStore.h"
#include "platform/filestore/FileStoreSettings.h"

namespace platform {

class BucketFileStore;

class FileStores {
public:
    /// An empty `settings.httpBase` serves the pictures folder; "http(s)://..." serves that web
    /// server; anything else is logged and the pictures folder is used. `worker` may be shared
    /// with the caller; by default the registry makes its own. The log must outlive the registry
    /// and every task it starts.
    FileStores(const FileStoreSettings& settings, engine::Log& log, std::shared_ptr<ServiceThread> worker = nullptr);
    /// Requests already queued still complete; references kept past this point fail theirs.
    ~FileStores();
    FileStores(const FileStores&) = delete;
    FileStores& operator=(const FileStores&) = delete;

    /// The store of the configured bucket. Main thread.
    std::shared_ptr<FileStore> defaultInstance() const;
    /// No download-URL request is waiting or being answered. Any thread.
    bool idle() const;
    /// The store for "gs://BUCKET" or the web server's "http(s)://host"; for any other text, a
    /// store that refuses every location. Main thread.
    std::shared_ptr<FileStore> instance(std::string_view schemeAndHost) const;

private:
    engine::Log& log_;
    std::shared_ptr<ServiceThread> worker_;
    std::shared_ptr<BucketFileStore> default_;
};

}  // namespace platform
