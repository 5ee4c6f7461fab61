/*
 * Maps locations to checked object paths and object paths to tasks that end with a download URL or
 * an error. A location is first matched against the bucket or the web prefix, then parsed, and
 * becomes a reference that holds this store. Requests parse the path again and reach the
 * subclass's locate through answer, either in a job on the worker or directly on the calling
 * thread. Refusals are logged here and travel as references without a store, so their requests
 * fail at once.
 */
#include "platform/filestore/BucketFileStore.h"

#include <fmt/format.h>

namespace platform {

namespace {
constexpr std::string_view kBucketScheme = "gs://";

// "http://127.0.0.1:8080/store" gives "http://127.0.0.1:8080" and "http://127.0.0.1".
std::pair<std::string, std::string> schemeAndHostOf(std::string_view url) {
    // The search for the port's colon starts after "://", or it would find the scheme's own colon.
    // In the example above hostStart is 7, the colon is at 16 and hostEnd is 21. A text without
    // "://" gives two empty strings.
    std::size_t hostStart = url.find("://");
    if (hostStart == std::string_view::npos) return {};
    hostStart += 3;
    std::size_t hostEnd = url.find('/', hostStart);
    std::string withPort(url.substr(0, hostEnd));
    std::size_t colon = withPort.find(':', hostStart);
    std::string withoutPort = colon == std::string::npos ? withPort : withPort.substr(0, colon);
    return {withPort, withoutPort};
}
}  // namespace

// Trailing slashes are dropped so that the slash after the prefix stays with the object path,
// where referenceFromUrl looks for it.
BucketFileStore::BucketFileStore(std::string bucket, std::string httpBase, std::weak_ptr<ServiceThread> worker,
                                 engine::Log& log)
    : bucket_(std::move(bucket)), httpBase_(std::move(httpBase)), worker_(std::move(worker)), log_(log) {
    while (httpBase_.ends_with('/')) httpBase_.pop_back();
}

FileStoreReference BucketFileStore::referenceFromUrl(std::string_view fullUrl) const {
    // A bucket location names the object literally; a web URL is percent-encoded and is
    // decoded before the checks, so "%2e%2e" cannot slip past them as "..".
    std::string path;
    if (fullUrl.starts_with(kBucketScheme)) {
        std::string_view rest = fullUrl.substr(kBucketScheme.size());
        std::size_t slash = rest.find('/');
        std::string_view bucket = rest.substr(0, slash);
        if (bucket != bucket_) {
            return refuse(
                FileStoreErrorCode::UnknownBucket,
                fmt::format("unknown bucket \"{}\" in {} (this store serves \"{}\")", bucket, fullUrl, bucket_));
        }
        // The path keeps its leading slash, as in the web branch below. A location with no slash
        // after the bucket leaves it empty, and ObjectPath::parse decides about that.
        if (slash != std::string_view::npos) path = rest.substr(slash);
    } else if (!httpBase_.empty() && fullUrl.starts_with(httpBase_) &&
               fullUrl.substr(httpBase_.size()).starts_with('/')) {
        // The slash required after the prefix keeps a base ending in "/store" from matching
        // "/store2/7.png".
        std::string_view encoded = fullUrl.substr(httpBase_.size());
        // Tested before decoding, so that a literal "?" or "#" is refused here while an encoded
        // "%3F" goes on as part of the path.
        if (encoded.find_first_of("?#") != std::string_view::npos) {
            return refuse(FileStoreErrorCode::InvalidLocation,
                          fmt::format("refused location {}: a query or fragment names no object", fullUrl));
        }
        auto decoded = percentDecode(encoded);
        if (!decoded) {
            return refuse(FileStoreErrorCode::InvalidLocation,
                          fmt::format("refused location {}: broken percent-encoding", fullUrl));
        }
        path = std::move(*decoded);
    } else {
        return refuse(FileStoreErrorCode::UnknownBucket,
                      fmt::format("{} is outside the bucket \"{}\"", fullUrl, bucket_));
    }
    std::string why;
    auto object = ObjectPath::parse(path, &why);
    if (!object)
        return refuse(FileStoreErrorCode::InvalidLocation, fmt::format("refused location {}: {}", fullUrl, why));
    // shared_from_this needs the store to be owned by a shared_ptr; otherwise it throws.
    return FileStoreReference(shared_from_this(), object->text());
}

FileStoreReference BucketFileStore::reference(std::string_view path) const {
    std::string why;
    auto object = ObjectPath::parse(path, &why);
    if (!object) {
        return refuse(FileStoreErrorCode::InvalidLocation,
                      fmt::format("refused path \"{}\" in bucket \"{}\": {}", path, bucket_, why));
    }
    return FileStoreReference(shared_from_this(), object->text());
}

std::shared_ptr<FileStoreTask> BucketFileStore::requestDownloadUrl(std::string_view objectPath) const {
    // References are checked when made; this is checked again because anyone may call it.
    std::string why;
    auto object = ObjectPath::parse(objectPath, &why);
    // The refused reference has no store, so asking it for the URL returns a failed task and does
    // not come back here.
    if (!object)
        return refuse(FileStoreErrorCode::InvalidLocation, fmt::format("refused path: {}", why)).requestDownloadUrl();

    // The store does not keep the worker alive. Once locked, the pointer holds it until the job
    // has been posted.
    auto worker = worker_.lock();
    if (!worker) {
        log_.warning("File store: request for {} after the store was shut down", object->text());
        return FileStoreTask::failed({FileStoreErrorCode::Unavailable, "the file store has been shut down"});
    }
    auto task = FileStoreTask::running();
    // The job holds the store, the task and its own copy of the path, since the caller may drop
    // its references before the job runs. The cast is needed because answer is not part of
    // FileStore.
    auto self = std::static_pointer_cast<const BucketFileStore>(shared_from_this());
    worker->post([self, task, object = *object] {
        if (task->isCompleted()) return;  // cancelled while queued
        self->answer(object, *task);
    });
    return task;
}

std::shared_ptr<FileStoreTask> BucketFileStore::downloadUrlNow(std::string_view objectPath) const {
    std::string why;
    auto object = ObjectPath::parse(objectPath, &why);
    if (!object)
        return refuse(FileStoreErrorCode::InvalidLocation, fmt::format("refused path: {}", why)).downloadUrlNow();
    auto task = FileStoreTask::running();
    // The worker is not involved, so this also works after it is gone.
    answer(*object, *task);
    return task;
}

void BucketFileStore::answer(const ObjectPath& object, FileStoreTask& task) const {
    Located located = locate(object);
    if (auto* url = std::get_if<std::string>(&located)) {
        // If the caller cancelled during locate, the task keeps the cancellation and ignores this
        // result.
        task.succeed(std::move(*url));
    } else {
        auto& error = std::get<FileStoreError>(located);
        // The message is logged before the error is moved into the task.
        log().warning("File store: {}", error.message);
        task.fail(std::move(error));
    }
}

bool BucketFileStore::serves(std::string_view schemeAndHost) const {
    if (schemeAndHost == fmt::format("{}{}", kBucketScheme, bucket_)) return true;
    if (httpBase_.empty()) return false;
    auto [withPort, withoutPort] = schemeAndHostOf(httpBase_);
    return schemeAndHost == withPort || schemeAndHost == withoutPort;
}

FileStoreReference BucketFileStore::refuse(FileStoreErrorCode code, std::string message) const {
    log_.warning("File store: {}", message);
    return FileStoreReference::refused({code, std::move(message)});
}

}  // namespace platform
