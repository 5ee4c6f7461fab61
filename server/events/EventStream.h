#pragma once
// One open event stream: what it watches, and the messages waiting for its connection. The
// change listener fills the queue from its own thread; the connection drains it on its
// strand. The queue is bounded: a client that falls that far behind is sent `cancel` and
// closed, so it cannot hold a server's memory or slow anyone else.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/tree/TreePath.h"
#include "platform/tree/TreeValue.h"
#include "server/tree/TreeAccess.h"
#include "server/tree/TreeQueryTerms.h"

namespace server::events {

/// "event: <name>\ndata: <json>\n\n".
std::string formatEvent(const std::string& name, const std::string& data);
/// A put or patch event: {"path": "/a/b", "data": ...} with the path relative to the stream's.
std::string formatChange(const std::string& name, const platform::TreePath& relative, const platform::TreeValue& data);

class EventStream {
public:
    /// `wake` is called (any thread) when messages arrive; it must hand over to the connection.
    EventStream(platform::TreePath path, tree::TreeQueryTerms query, tree::TreeViewer viewer,
                std::size_t queueLimitBytes, std::function<void()> wake);

    const platform::TreePath& path() const { return path_; }
    const tree::TreeQueryTerms& query() const { return query_; }
    const tree::TreeViewer& viewer() const { return viewer_; }

    /// Starts the stream with its first message, read at `sequence`: changes queued meanwhile
    /// at or before it are already in that message and are dropped.
    void open(std::int64_t sequence, std::string firstMessage, platform::TreeValue firstResult);
    /// Queues the message the change `sequence` causes. Any thread.
    void push(std::int64_t sequence, std::string message);
    /// Queues `cancel` and ends the stream after it. Any thread.
    void cancel();
    /// Queues `event` (e.g. auth_revoked) and ends the stream after it. Any thread.
    void end(const std::string& event);

    struct Taken {
        std::vector<std::string> messages;
        bool ending = false;
    };
    /// Everything queued, and whether the stream ends after it. What is taken counts against
    /// the queue's bound until written() says the client has it. The connection's strand.
    Taken take();
    /// The messages last taken are written to the client. The connection's strand.
    void written();

    /// For a query stream: queues `result`, read after the change `sequence`, when it differs
    /// from the last result sent. A change the first message already covers is skipped without
    /// touching the last result, so a listener that lags behind the stream's opening cannot take
    /// a newer result for an old change and then drop it. Any thread.
    void pushResult(std::int64_t sequence, platform::TreeValue result);

private:
    void pushLocked(std::string message, bool first = false);
    void pushResultLocked(platform::TreeValue result);

    platform::TreePath path_;
    tree::TreeQueryTerms query_;
    tree::TreeViewer viewer_;
    std::size_t queueLimitBytes_;
    std::function<void()> wake_;

    std::mutex mutex_;
    std::optional<std::int64_t> openedAt_;
    std::vector<std::pair<std::int64_t, std::string>> beforeOpen_;
    std::vector<std::pair<std::int64_t, platform::TreeValue>> resultsBeforeOpen_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t inFlightBytes_ = 0;  // taken, not yet written to the client
    bool ending_ = false;
    platform::TreeValue lastResult_;
};

}  // namespace server::events
