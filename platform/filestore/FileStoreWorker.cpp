/*
 * Runs posted jobs in order on one thread, with the queue, the stop flag and the running count
 * guarded by one mutex.
 */
#include "platform/filestore/FileStoreWorker.h"

namespace platform {

FileStoreWorker::FileStoreWorker() : thread_([this] { run(); }) {}

FileStoreWorker::~FileStoreWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FileStoreWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool FileStoreWorker::idle() const {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && running_ == 0;
}

void FileStoreWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping alone does not end the loop; with two jobs queued, both run first.
        if (jobs_.empty()) return;  // stopping, and everything queued has run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        // Unlocked while the job runs, so that post and idle need not wait for it.
        lock.unlock();
        job();
        job = nullptr;  // what the job holds is released outside the lock
        lock.lock();
        --running_;
    }
}

}  // namespace platform
