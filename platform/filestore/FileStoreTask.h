#pragma once
// One asynchronous download-URL request. A worker completes it; the main thread polls it
// once per frame. Exactly one of success, failure or cancellation happens, whichever comes
// first; later attempts are ignored.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/filestore/FileStoreError.h"

namespace platform {

class FileStoreTask {
public:
    /// A request that has not completed yet. Shared by the caller and the worker that answers it.
    static std::shared_ptr<FileStoreTask> running();
    /// A request that has already failed (refused locations fail before any work starts).
    static std::shared_ptr<FileStoreTask> failed(FileStoreError error);

    /// True once the request has succeeded, failed or been cancelled. Any thread; never blocks.
    bool isCompleted() const;
    /// True when the request failed or was cancelled.
    bool isFaulted() const;
    /// True when the request was cancelled.
    bool isCanceled() const;
    /// Why the request failed or was cancelled; code None otherwise. Any thread.
    FileStoreError error() const;
    /// The download URL once the request has succeeded; empty otherwise. Any thread.
    std::string result() const;

    /// Cancels a request that has not completed; returns whether it did. Any thread.
    bool cancel();
    /// Completes with the URL; returns false when the request had already completed. Worker side.
    bool succeed(std::string url);
    /// Completes with the error; returns false when the request had already completed. Worker side.
    bool fail(FileStoreError error);

private:
    enum class State { Running, Succeeded, Failed, Canceled };
    bool finish(State state, std::string url, FileStoreError error);

    // The state is read without the lock so that polling never waits for a worker; the URL
    // and the error are written under the lock before the state is published.
    std::atomic<State> state_{State::Running};
    mutable std::mutex mutex_;
    std::string url_;
    FileStoreError error_;
};

}  // namespace platform
