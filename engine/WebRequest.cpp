/*
 * Hands a request's results from the thread that finishes it to the threads that read them.
 * finish() writes the four results first and sets done_ last, so a reader that has seen isDone()
 * answer true needs no lock for them. The getters assert that order in debug builds, and wait()
 * sleeps on the condition variable that finish() notifies.
 */
#include "engine/WebRequest.h"

#include <cassert>

#include "engine/Picture.h"

namespace engine {

WebRequest::WebRequest(Key, std::string url, WebRequestOptions options)
    : url_(std::move(url)), options_(std::move(options)) {}

bool WebRequest::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(doneMutex_);
    // The test runs before the first sleep, so a request already done returns at once, even with a
    // zero timeout.
    return doneChanged_.wait_for(lock, timeout, [this] { return isDone(); });
}

const std::vector<std::uint8_t>& WebRequest::body() const {
    assertDone();
    return body_;
}

const std::string& WebRequest::error() const {
    assertDone();
    return error_;
}

long WebRequest::httpStatus() const {
    assertDone();
    return httpStatus_;
}

std::shared_ptr<Picture> WebRequest::picture() const {
    assertDone();
    return picture_;
}

void WebRequest::finish(std::vector<std::uint8_t> body, std::string error, long httpStatus,
                        std::shared_ptr<Picture> picture) {
    assert(!isDone() && "A web request is finished exactly once.");
    body_ = std::move(body);
    error_ = std::move(error);
    httpStatus_ = httpStatus;
    picture_ = std::move(picture);
    {
        // Under the mutex, so that a waiter between its test and its sleep cannot miss it.
        std::lock_guard lock(doneMutex_);
        done_.store(true, std::memory_order_release);
    }
    doneChanged_.notify_all();
}

void WebRequest::assertDone() const {
    assert(isDone() &&
           "Read a web request's results only once isDone() answers true: the worker is still writing them.");
}

}  // namespace engine
