#include "platform/filestore/LocalFolderFileStore.h"

#include <system_error>

#include <fmt/format.h>

namespace platform {

namespace {
constexpr std::string_view kPicturesPrefix = "Images/";

// When the absolute path cannot be worked out, the folder is kept as given, only normalised, and
// no error is reported.
std::filesystem::path absoluteFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(folder, ec);
    return (ec ? folder : absolute).lexically_normal();
}
}  // namespace

LocalFolderFileStore::LocalFolderFileStore(std::string bucket, std::filesystem::path picturesFolder,
                                           std::weak_ptr<ServiceThread> worker, engine::Log& log)
    : BucketFileStore(std::move(bucket), "", std::move(worker), log), picturesFolder_(absoluteFolder(picturesFolder)) {}

BucketFileStore::Located LocalFolderFileStore::locate(const ObjectPath& object) const {
    auto notFound = [&] {
        return FileStoreError{FileStoreErrorCode::ObjectNotFound,
                              fmt::format("object not found: gs://{}/{}", bucket(), object.text())};
    };
    // Only the pictures are kept here; the checked path cannot climb out of their folder.
    std::string relative;
    if (!object.isInside(kPicturesPrefix, &relative)) return notFound();
    std::filesystem::path file = picturesFolder_ / relative;
    std::error_code ec;
    // With the error_code overload a file that cannot be examined counts as not found instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return notFound();
    return "file://" + percentEncode(file.string(), true);
}

}  // namespace platform
