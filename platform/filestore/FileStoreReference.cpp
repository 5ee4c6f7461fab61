/*
 * Forwards download requests to the store that made the reference, or answers with the stored
 * refusal when there is none. A null store is what marks a refusal, so both request methods test
 * it before using the path.
 */
#include "platform/filestore/FileStoreReference.h"

#include "platform/filestore/FileStore.h"
#include "platform/filestore/FileStoreTask.h"

namespace platform {

FileStoreReference::FileStoreReference(std::shared_ptr<const FileStore> store, std::string objectPath)
    : store_(std::move(store)), objectPath_(std::move(objectPath)) {}

FileStoreReference FileStoreReference::refused(FileStoreError error) {
    FileStoreReference reference;
    reference.refusal_ = std::move(error);
    return reference;
}

std::shared_ptr<FileStoreTask> FileStoreReference::requestDownloadUrl() const {
    // The refusal is copied, so repeated requests each get a fresh failed task with the same
    // reason.
    if (!store_) return FileStoreTask::failed(refusal_);
    return store_->requestDownloadUrl(objectPath_);
}

std::shared_ptr<FileStoreTask> FileStoreReference::downloadUrlNow() const {
    if (!store_) return FileStoreTask::failed(refusal_);
    return store_->downloadUrlNow(objectPath_);
}

}  // namespace platform
