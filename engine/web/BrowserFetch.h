#pragma once
// HTTP through the browser's fetch (the web build only): the page makes the request, so
// the browser's own TLS, cookies-free CORS rules and connection reuse apply. The page runs
// every fetch on the main thread; a receiver hears of it there, and a worker thread may
// wait for one to end.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::web {

struct FetchCall {
    std::string method = "GET";
    std::string url;
    /// "Name: value" lines.
    std::vector<std::string> headers;
    std::optional<std::string> body;
    /// The whole exchange gives up after this (0: never, for event streams).
    double timeoutSeconds = 30;
};

/// Hears of one fetch, on the main thread: opened once the status came (not on a transport
/// failure), bytes for each piece of the body, ended last ("" when the body was read whole).
class FetchReceiver {
public:
    virtual ~FetchReceiver() = default;
    virtual void opened(long status, const std::string& etag) = 0;
    /// false stops the transfer (it then ends with "cancelled").
    virtual bool bytes(std::string_view piece) = 0;
    virtual void ended(const std::string& error) = 0;

private:
    friend void cancelFetch(FetchReceiver& receiver);
    friend void startFetchOnMainThread(struct PendingFetch* pending);
    std::atomic<int> id_{0};  // the page's number for the fetch, once it started
};

/// Stops the receiver's fetch (it ends with "cancelled"); nothing when it has not started
/// yet or has ended. Any thread.
void cancelFetch(FetchReceiver& receiver);

/// Starts a fetch from any thread; the receiver is kept until it has ended.
void startFetch(FetchCall call, std::shared_ptr<FetchReceiver> receiver);

struct FetchAnswer {
    /// 0 when no answer came (then `error` says why).
    long status = 0;
    std::string body;
    std::string etag;
    std::string error;
};

/// A worker thread's fetch: waits for the end. With `onBytes` the body goes to it piece by
/// piece once the status is 200 (and `onOpen` runs first); `keepGoing`, asked at least once
/// a second, stops the transfer when it answers false. Never on the main thread: the
/// browser answers there only between frames.
FetchAnswer fetchAndWait(FetchCall call, const std::function<void(std::string_view)>& onBytes = {},
                         const std::function<bool()>& keepGoing = {}, const std::function<void()>& onOpen = {});

}  // namespace engine::web
