/*
 * Joins a base address and an object's encoded path into a URL; with the base's trailing slashes
 * removed once, exactly one "/" stands between the two.
 */
#include "platform/filestore/HttpFileStore.h"

namespace platform {

// The base class is initialised first, so httpBase is passed to it before being moved into base_.
HttpFileStore::HttpFileStore(std::string bucket, std::string httpBase, std::weak_ptr<ServiceThread> worker,
                             engine::Log& log)
    : BucketFileStore(std::move(bucket), httpBase, std::move(worker), log), base_(std::move(httpBase)) {
    while (base_.ends_with('/')) base_.pop_back();
}

BucketFileStore::Located HttpFileStore::locate(const ObjectPath& object) const {
    return base_ + "/" + object.urlEncoded();
}

}  // namespace platform
