#pragma once
// Work posted from other threads (service completions, downloads) to run on the main
// thread at the start of the next frame. post() is safe from any thread.

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    /// Queue a task; it runs on the main thread at the start of the next frame.
    void post(std::function<void()> task);
    /// Run what was queued before this call, in order; tasks posted meanwhile wait for
    /// the next call. A task that throws is reported to `onError` and the rest still run.
    /// Main thread only. Returns how many ran.
    std::size_t runPending(const std::function<void(std::string_view)>& onError = {});
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace engine
