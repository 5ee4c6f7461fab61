#include "engine/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

#include "engine/WorkSignal.h"

namespace engine {

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return pool;
}

ThreadPool::ThreadPool(unsigned threads) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            workers_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones started do the work
        }
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queueChanged_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void ThreadPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything queued has run
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        task();
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) WorkSignal::shared().ring();
    }
}

void ThreadPool::post(std::function<void()> task) {
    if (workers_.empty()) {
        task();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    queueChanged_.notify_one();
}

bool ThreadPool::idle() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && running_ == 0;
}

std::vector<std::thread::id> ThreadPool::threadIds() const {
    std::vector<std::thread::id> ids;
    for (const auto& worker : workers_) ids.push_back(worker.get_id());
    return ids;
}

void ThreadPool::forEach(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    // Shared with the helpers, which may still hold it after the last index is done.
    struct Batch {
        const std::function<void(std::size_t)>* task;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable allDone;
        std::size_t done = 0;
    };
    auto batch = std::make_shared<Batch>();
    batch->task = &task;
    batch->count = count;
    auto work = [](Batch& b) {
        std::size_t finished = 0;
        for (std::size_t i = b.next.fetch_add(1); i < b.count; i = b.next.fetch_add(1)) {
            (*b.task)(i);
            ++finished;
        }
        if (finished == 0) return;
        std::lock_guard lock(b.mutex);
        b.done += finished;
        if (b.done == b.count) b.allDone.notify_all();
    };
#if defined(__EMSCRIPTEN__)
    // In the browser the workers' file reads are answered by the page's thread, which may be
    // the caller: it must not wait for them, so the caller does the whole batch.
    const std::size_t helpers = 0;
#else
    const std::size_t helpers = std::min<std::size_t>(workers_.size(), count - 1);
#endif
    for (std::size_t h = 0; h < helpers; ++h) post([batch, work] { work(*batch); });
    work(*batch);
    // `task` lives on the caller's stack: no helper may start an index after this returns,
    // and none can, since every index was taken before done reaches count.
    std::unique_lock lock(batch->mutex);
    batch->allDone.wait(lock, [&] { return batch->done == batch->count; });
}

}  // namespace engine
