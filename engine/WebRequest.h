#pragma once
// One HTTP(S) or file GET, made by WebClient::get and carried out on one of its worker
// threads. The caller keeps the shared pointer and looks at isDone() (once a frame, or
// from a routine's wait); once it answers true the results below are fixed and may be
// read. A request never throws: every failure is a text in error().

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Picture;

struct WebRequestOptions {
    /// URL schemes this request may use, compared without regard to letter case. A URL
    /// that comes from outside (the tree, a server) should be limited to http and https.
    std::vector<std::string> allowedSchemes{"http", "https", "file"};
    double connectTimeoutSeconds = 10;
    double timeoutSeconds = 30;
    /// The transfer is stopped as soon as the body grows past this.
    std::size_t maxBytes = 8u << 20;
    /// Decode the body as a PNG on the worker thread (see WebRequest::picture()).
    bool decodePicture = false;
};

class WebRequest {
    struct Key {};

public:
    // Made only by WebClient::get; public so that make_shared can call it.
    WebRequest(Key, std::string url, WebRequestOptions options);
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// Whether the request has finished, well or badly. Any thread.
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    /// Block the calling thread until done or the timeout; returns isDone(). For reads
    /// that must finish on the spot and for tests; a frame should poll isDone() instead.
    bool wait(std::chrono::milliseconds timeout) const;

    /// The URL as given. Any thread.
    const std::string& url() const { return url_; }
    const WebRequestOptions& options() const { return options_; }

    /// The body received; empty when the request failed. Only once isDone().
    const std::vector<std::uint8_t>& body() const;
    /// "" on success, otherwise what went wrong in words. Only once isDone().
    const std::string& error() const;
    /// The final HTTP status; 0 for file URLs and when no response came. Only once isDone().
    long httpStatus() const;
    /// The body decoded as a PNG when decodePicture was set, a fresh picture owned by the
    /// caller; nullptr when it was not asked for, did not decode or the request failed.
    /// Only once isDone().
    std::shared_ptr<Picture> picture() const;

private:
    friend class WebClient;
    /// Publish the results and mark the request done; called once, by the client.
    void finish(std::vector<std::uint8_t> body, std::string error, long httpStatus, std::shared_ptr<Picture> picture);
    void assertDone() const;

    const std::string url_;
    const WebRequestOptions options_;
    std::vector<std::uint8_t> body_;
    std::string error_;
    long httpStatus_ = 0;
    std::shared_ptr<Picture> picture_;

    std::atomic<bool> done_{false};
    mutable std::mutex doneMutex_;
    mutable std::condition_variable doneChanged_;
};

}  // namespace engine
