#pragma once
// One client's way to the main thread: tasks posted here go to its MainThreadQueue until
// the client closes, and are dropped after that, so a store thread never posts into a
// queue whose client (and perhaps queue) is gone. Thread-safe.

#include <functional>
#include <mutex>

namespace engine {
class MainThreadQueue;
}

namespace platform {

class MainThreadChannel {
public:
    explicit MainThreadChannel(engine::MainThreadQueue& queue) : queue_(&queue) {}

    /// Queues the task for the main thread; dropped once closed. Any thread.
    void post(std::function<void()> task);
    /// No task posted after this reaches the queue. Any thread.
    void close();

private:
    std::mutex mutex_;
    engine::MainThreadQueue* queue_;
};

}  // namespace platform
