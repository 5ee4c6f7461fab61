#pragma once
// The thread on which file store requests do their work, one job after another. Jobs
// complete their own tasks; nothing is handed back to the caller's thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class FileStoreWorker {
public:
    FileStoreWorker();
    /// Runs the jobs still queued, so that no request is left pending, then joins the thread.
    /// Must not be called from a job.
    ~FileStoreWorker();
    FileStoreWorker(const FileStoreWorker&) = delete;
    FileStoreWorker& operator=(const FileStoreWorker&) = delete;

    /// Queues a job to run on the worker thread. Any thread.
    void post(std::function<void()> job);
    /// No job is queued or running. Any thread.
    bool idle() const;

private:
    void run();

    mutable std::mutex mutex_;
    int running_ = 0;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts after the queue exists
};

}  // namespace platform
