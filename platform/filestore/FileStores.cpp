/*
 * The constructor settles once whether the bucket is served by a web server or from a folder;
 * later lookups return that same store or one that refuses everything. Stores receive the worker
 * as a weak pointer, so the shared pointer held here keeps it alive for them, along with any copy
 * the caller kept.
 */
#include "platform/filestore/FileStores.h"

#include "platform/filestore/HttpFileStore.h"
#include "platform/filestore/LocalFolderFileStore.h"
#include "platform/filestore/UnknownBucketFileStore.h"

namespace platform {

FileStores::FileStores(const FileStoreSettings& settings, engine::Log& log, std::shared_ptr<ServiceThread> worker)
    : log_(log), worker_(worker ? std::move(worker) : std::make_shared<ServiceThread>()) {
    if (settings.bucket.empty()) log_.warning("File store: no bucket name is set; pictures cannot be found");
    const std::string& base = settings.httpBase;
    if (base.find_first_of("@?#") != std::string::npos) {
        // Not repeated: the user part may hold a password.
        log_.warning(
            "File store: the web address must be a plain address, without a user, a query or a fragment; "
            "using the pictures folder");
    } else if (base.starts_with("http://") || base.starts_with("https://")) {
        default_ = std::make_shared<HttpFileStore>(settings.bucket, base, worker_, log_);
        log_.info("File store: bucket \"{}\" served by {}", settings.bucket, base);
        // Leaves early because the folder store built below would replace this one.
        return;
    } else if (!base.empty()) {
        log_.warning("File store: web address \"{}\" is neither http:// nor https://; using the pictures folder", base);
    }
    default_ = std::make_shared<LocalFolderFileStore>(settings.bucket, settings.picturesFolder, worker_, log_);
    log_.info("File store: bucket \"{}\" served from {}", settings.bucket, settings.picturesFolder.string());
}

FileStores::~FileStores() = default;

std::shared_ptr<FileStore> FileStores::defaultInstance() const { return default_; }

std::shared_ptr<FileStore> FileStores::instance(std::string_view schemeAndHost) const {
    // Needs no null check: both ways out of the constructor set default_.
    if (default_->serves(schemeAndHost)) return default_;
    // Built afresh on each call, so two lookups of the same unknown host give distinct instances.
    return std::make_shared<UnknownBucketFileStore>(std::string(schemeAndHost), log_);
}

// When the caller shares the worker, its other jobs count as well.
bool FileStores::idle() const { return worker_->idle(); }

}  // namespace platform
