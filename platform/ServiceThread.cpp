#include "platform/ServiceThread.h"

#include "engine/WorkSignal.h"

namespace platform {

ServiceThread::ServiceThread() : thread_([this] { run(); }) {}

ServiceThread::~ServiceThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ServiceThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        ++busy_;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void ServiceThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and everything queued has run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds is released outside the lock
        --busy_;        // after the job, so that whatever it posted is there when idle
        engine::WorkSignal::shared().ring();
        lock.lock();
    }
}

}  // namespace platform
