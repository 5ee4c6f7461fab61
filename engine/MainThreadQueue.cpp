/*
 * Posting threads and the main thread share one mutex-guarded list, locked only long enough to
 * append, swap or look.
 */
#include "engine/MainThreadQueue.h"

#include <exception>

namespace engine {

void MainThreadQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

std::size_t MainThreadQueue::runPending(const std::function<void(std::string_view)>& onError) {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The tasks run after this lock is released, so one that calls post() does not deadlock on
        // the non-recursive mutex.
        batch.swap(tasks_);
    }
    for (auto& task : batch) {
        try {
            task();
        } catch (const std::exception& e) {
            if (onError) onError(e.what());
        } catch (...) {
            if (onError) onError("unknown exception");
        }
    }
    return batch.size();
}

bool MainThreadQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

}  // namespace engine
