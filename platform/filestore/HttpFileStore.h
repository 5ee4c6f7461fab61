#pragma once
// The file store served by a web server: an object's download URL is the server's base
// followed by the object's path. No request is made to build it; a missing object shows
// up when the picture itself is downloaded.

#include "platform/filestore/BucketFileStore.h"

namespace platform {

class HttpFileStore : public BucketFileStore {
public:
    /// `httpBase` begins with "http://" or "https://"; a trailing "/" is ignored.
    HttpFileStore(std::string bucket, std::string httpBase, std::weak_ptr<ServiceThread> worker, engine::Log& log);

protected:
    Located locate(const ObjectPath& object) const override;

private:
    std::string base_;
};

}  // namespace platform
