#pragma once
// The file store served from a folder on this machine: the bucket's "Images/" objects are
// the files of the pictures folder, and a download URL is the file:// URL of the file.

#include <filesystem>

#include "platform/filestore/BucketFileStore.h"

namespace platform {

class LocalFolderFileStore : public BucketFileStore {
public:
    /// `picturesFolder` holds what the bucket keeps under "Images/"; a relative folder is
    /// taken from the current folder now, not at each request.
    LocalFolderFileStore(std::string bucket, std::filesystem::path picturesFolder, std::weak_ptr<ServiceThread> worker,
                         engine::Log& log);

protected:
    Located locate(const ObjectPath& object) const override;

private:
    std::filesystem::path picturesFolder_;
};

}  // namespace platform
