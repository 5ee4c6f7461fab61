#pragma once
// Runs web requests on a few worker threads (in the web build, in the browser's fetch). Each worker keeps one libcurl
// handle for its whole life, so connections to a server stay open between requests and the 32 tile pictures come over a
// handful of connections instead of 32.
//
// Threads: get() from any thread; the client must outlive no one in particular, since
// every request is a shared object that stays readable after the client is gone.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/WebRequest.h"
#include "engine/WebSequence.h"

namespace engine {

class Log;

class WebClient {
public:
    /// Start the worker threads (at least one). The log must outlive the client.
    explicit WebClient(Log& log, unsigned workers = 4);
    /// Cancel what is queued, stop the transfers under way at once and join the workers;
    /// every request handed out is done afterwards ("cancelled" if it had not finished).
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    /// Queue a GET of the URL and return at once; the request is owned by the caller
    /// (and by the worker until it is done). A refused scheme is done on return. Any thread.
    std::shared_ptr<WebRequest> get(std::string url, WebRequestOptions options = {});
    /// Queue a run of requests for one worker (see WebSequence) and return at once; it
    /// counts as one request in flight until it has ended. Any thread.
    void runInSequence(std::shared_ptr<WebSequence> sequence);
    /// No request is queued or under way. Any thread.
    bool idle() const { return inFlight_.load() == 0; }

private:
    struct Worker;
    /// One entry of the queue: a single request, or a run of them.
    struct Job {
        std::shared_ptr<WebRequest> request;
        std::shared_ptr<WebSequence> sequence;
    };
#if defined(__EMSCRIPTEN__)
    // The browser's fetch (engine/web/WebClient.cpp): the next request of a run; one request
    // (true when it went to the browser, false when it is already done); a request's end.
    void next(std::shared_ptr<WebSequence> sequence);
    bool perform(WebRequest& request, const std::shared_ptr<WebRequest>& shared,
                 const std::shared_ptr<WebSequence>& sequence);
    void finishRequest(WebRequest& request, std::vector<std::uint8_t> body, std::string error, long status);
#else
    void run(Worker& worker);
    void runSequence(Worker& worker, WebSequence& sequence);
    void perform(Worker& worker, WebRequest& request, const WebSequence* sequence = nullptr);
    std::optional<Job> nextJob();

#endif

    Log& log_;
    std::mutex mutex_;
    std::condition_variable queueChanged_;
    std::deque<Job> queue_;
    // Set under mutex_ so that an idle worker cannot miss it; read without it mid-transfer.
    std::atomic<bool> stop_{false};
    std::atomic<int> inFlight_{0};
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace engine
