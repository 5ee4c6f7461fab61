#pragma once
// A location inside a file store: a value that names one object, or a refused location
// that remembers why it was refused. Cheap to copy.

#include <memory>
#include <string>

#include "platform/filestore/FileStoreError.h"

namespace platform {

class FileStore;
class FileStoreTask;

class FileStoreReference {
public:
    /// A reference to `objectPath` (already checked) in `store`, which it keeps alive.
    FileStoreReference(std::shared_ptr<const FileStore> store, std::string objectPath);
    /// A refused location: every request for it fails with `error`.
    static FileStoreReference refused(FileStoreError error);

    /// The object's path inside its bucket ("Images/7.png"); empty for a refused location.
    const std::string& path() const { return objectPath_; }
    /// Whether the location was refused when the reference was made.
    bool isRefused() const { return store_ == nullptr; }

    /// Asks for the object's download URL. Returns at once; poll the task once per frame. A
    /// refused location gives a task that has already failed. Main thread.
    std::shared_ptr<FileStoreTask> requestDownloadUrl() const;
    /// The object's download URL worked out at once (FileStore::downloadUrlNow): the task has
    /// completed on return. Any thread.
    std::shared_ptr<FileStoreTask> downloadUrlNow() const;

private:
    FileStoreReference() = default;
    std::shared_ptr<const FileStore> store_;
    std::string objectPath_;
    FileStoreError refusal_;
};

}  // namespace platform
