#pragma once
// The thread on which a local stand-in for an outside service does its work and answers,
// one job after another, the way a real client answers on a thread of its own. Callers that
// touch the screen, the global state or the preference store post from there to the
// main-thread queue.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class ServiceThread {
public:
    ServiceThread();
    /// Runs the jobs still queued, so that no request is left unanswered, then joins the
    /// thread. Must not be called from a job.
    ~ServiceThread();
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    /// Queues a job to run on the service thread. Any thread.
    void post(std::function<void()> job);
    /// Whether no job is queued or running: every answer so far has been given. Any thread.
    bool idle() const { return busy_.load() == 0; }
    /// Whether the caller is running on this service thread.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::atomic<int> busy_{0};  // queued and running jobs
    std::thread thread_;        // last: starts after the queue exists
};

}  // namespace platform
