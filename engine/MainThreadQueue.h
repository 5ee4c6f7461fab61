#pragma once
// Work posted from other threads (service completions, downloads) to run on the main
// thread at the start of the next frame. post() is safe from any thread.

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    /// Queue a task; it runs on the main thread at the start of the next frame.
    void post(std::function<void()> task);
    /// Run what was queued before this call, in order; tasks posted meanwhile wait for
    /// the next call. Main thread only. Returns how many ran.
    std::size_t runPending();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace engine
