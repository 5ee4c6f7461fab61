/*
 * Holds the outcome of one request and lets threads race to set it. Success, failure and
 * cancellation all go through finish, which accepts the first and returns false to the rest.
 */
#include "platform/filestore/FileStoreTask.h"

#include <utility>

namespace platform {

std::shared_ptr<FileStoreTask> FileStoreTask::running() { return std::make_shared<FileStoreTask>(); }

std::shared_ptr<FileStoreTask> FileStoreTask::failed(FileStoreError error) {
    auto task = running();
    task->fail(std::move(error));
    return task;
}

// The acquire load pairs with the release store in finish: a thread that sees a completed state
// also sees the writes made before it.
bool FileStoreTask::isCompleted() const { return state_.load(std::memory_order_acquire) != State::Running; }

bool FileStoreTask::isFaulted() const {
    State state = state_.load(std::memory_order_acquire);
    return state == State::Failed || state == State::Canceled;
}

bool FileStoreTask::isCanceled() const { return state_.load(std::memory_order_acquire) == State::Canceled; }

FileStoreError FileStoreTask::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string FileStoreTask::result() const {
    std::lock_guard lock(mutex_);
    return url_;
}

bool FileStoreTask::cancel() {
    return finish(State::Canceled, {}, {FileStoreErrorCode::Cancelled, "the download-URL request was cancelled"});
}

bool FileStoreTask::succeed(std::string url) { return finish(State::Succeeded, std::move(url), {}); }

bool FileStoreTask::fail(FileStoreError error) { return finish(State::Failed, {}, std::move(error)); }

bool FileStoreTask::finish(State state, std::string url, FileStoreError error) {
    std::lock_guard lock(mutex_);
    // Relaxed order is enough here, because state changes happen under this mutex.
    if (state_.load(std::memory_order_relaxed) != State::Running) return false;
    url_ = std::move(url);
    error_ = std::move(error);
    // Stored last, so a poller that sees completion finds the URL or error already in place.
    state_.store(state, std::memory_order_release);
    return true;
}

}  // namespace platform
