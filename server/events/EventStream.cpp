/*
 * Formats server-sent events and holds one stream's outgoing queue between the threads that fill
 * it and the connection that empties it. Until open() sets the starting sequence, changes wait in
 * side lists; afterwards they go straight to the queue, and take() and written() move their bytes
 * from queued to in flight to gone. One mutex guards this state, and once ending_ is set nothing
 * more is queued.
 */
#include "server/events/EventStream.h"

#include <nlohmann/json.hpp>

namespace server::events {

std::string formatEvent(const std::string& name, const std::string& data) {
    // The blank line ends the event, so the data must hold no raw line break; JSON dumped without
    // indentation has them escaped.
    return "event: " + name + "\ndata: " + data + "\n\n";
}

std::string formatChange(const std::string& name, const platform::TreePath& relative, const platform::TreeValue& data) {
    nlohmann::json body = {{"path", "/" + (relative.empty() ? std::string() : platform::toSlashPath(relative))},
                           {"data", data.toJson()}};
    // With the replace handler, invalid UTF-8 in a value is substituted, where the default handler
    // would throw.
    return formatEvent(name, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

EventStream::EventStream(platform::TreePath path, tree::TreeQueryTerms query, tree::TreeViewer viewer,
                         std::size_t queueLimitBytes, std::function<void()> wake)
    : path_(std::move(path)),
      query_(std::move(query)),
      viewer_(std::move(viewer)),
      queueLimitBytes_(queueLimitBytes),
      wake_(std::move(wake)) {}

void EventStream::open(std::int64_t sequence, std::string firstMessage, platform::TreeValue firstResult) {
    {
        std::lock_guard lock(mutex_);
        openedAt_ = sequence;
        lastResult_ = std::move(firstResult);
        pushLocked(std::move(firstMessage), true);
        // Opened at 10 with changes 9, 10 and 11 waiting, only 11 is queued, behind the first
        // message.
        for (auto& [queuedSequence, message] : beforeOpen_)
            if (queuedSequence > sequence) pushLocked(std::move(message));
        beforeOpen_.clear();
        for (auto& [queuedSequence, result] : resultsBeforeOpen_)
            if (queuedSequence > sequence) pushResultLocked(std::move(result));
        resultsBeforeOpen_.clear();
    }
    // Called with the lock released, so a wake that went straight on to take() would not deadlock
    // on the mutex.
    wake_();
}

void EventStream::push(std::int64_t sequence, std::string message) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        if (!openedAt_) {
            beforeOpen_.emplace_back(sequence, std::move(message));
            return;
        }
        if (sequence <= *openedAt_) return;
        pushLocked(std::move(message));
    }
    wake_();
}

// With a limit of 100, 60 bytes in flight and 30 queued, a message of 10 bytes still fits and one
// of 11 ends the stream.
void EventStream::pushLocked(std::string message, bool first) {
    // A stream ended before it was opened already has its closing event queued, so its first
    // message is dropped here.
    if (ending_) return;
    // The bound counts what is still on its way to the client too, so a client that stops
    // reading holds at most the bound. The first message goes whatever its size: a place
    // larger than the bound can still be followed by a client that keeps up.
    if (!first && queuedBytes_ + inFlightBytes_ + message.size() > queueLimitBytes_) {
        // Too far behind: what is queued is dropped, and the client reopens for a fresh value.
        queue_.clear();
        queuedBytes_ = 0;
        queue_.push_back(formatEvent("cancel", "null"));
        ending_ = true;
        return;
    }
    queuedBytes_ += message.size();
    queue_.push_back(std::move(message));
}

void EventStream::cancel() { end("cancel"); }

void EventStream::end(const std::string& event) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        queue_.push_back(formatEvent(event, "null"));
        ending_ = true;
    }
    wake_();
}

EventStream::Taken EventStream::take() {
    std::lock_guard lock(mutex_);
    Taken taken;
    taken.messages.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    inFlightBytes_ += queuedBytes_;
    queuedBytes_ = 0;
    taken.ending = ending_;
    return taken;
}

void EventStream::written() {
    std::lock_guard lock(mutex_);
    inFlightBytes_ = 0;
}

void EventStream::pushResult(std::int64_t sequence, platform::TreeValue result) {
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        if (!openedAt_) {
            resultsBeforeOpen_.emplace_back(sequence, std::move(result));
            return;
        }
        if (sequence <= *openedAt_) return;
        pushResultLocked(std::move(result));
    }
    wake_();
}

void EventStream::pushResultLocked(platform::TreeValue result) {
    // The caller wakes the connection even when nothing was queued here, so take() can come back
    // with no messages.
    if (result == lastResult_) return;
    lastResult_ = std::move(result);
    pushLocked(formatChange("put", {}, lastResult_));
}

}  // namespace server::events
