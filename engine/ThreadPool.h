#pragma once
// One set of worker threads for the whole process, made on first use and kept: a scene start
// that decodes its pictures borrows them instead of creating and joining threads of its own,
// so no start pays for thread creation and no new thread's malloc arena is left holding memory.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
public:
    /// The process's pool: one thread fewer than the cores, since the caller of forEach works too.
    static ThreadPool& shared();

    /// Start `threads` workers (none: forEach runs everything on its caller).
    explicit ThreadPool(unsigned threads);
    /// Runs what is queued, then joins the workers.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Call `task(i)` for every i below `count`, on the workers and on the calling thread, and
    /// return once every call has returned. Each thread takes the next index, so uneven tasks
    /// still share out evenly. A task must not throw. Any thread, also a worker.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& task);
    /// Queue a task for a worker and return at once; with no workers it runs here. Any thread.
    void post(std::function<void()> task);
    /// Nothing queued and nothing running. Any thread.
    bool idle() const;
    unsigned threadCount() const { return static_cast<unsigned>(workers_.size()); }
    /// The workers' ids, for telling whether work ran on them.
    std::vector<std::thread::id> threadIds() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
