#pragma once
// The networked client's link to a tree server. Writes are kept first (in memory at once,
// then in the durable outbox on a thread that does nothing else, so a hung send never holds
// a write back from the disk) and sent in order by the sender thread, as full-value PUTs or
// merging PATCHes;
// until the server confirms them they lie over everything read, so reads and listeners see
// this client's writes at once. Reads, counts and transactions run on a request thread;
// each listener holds one event stream on a thread of its own and reconnects with backoff
// and jitter. Every continuation and listener call goes through the MainThreadChannel.
//
// Threads: the do* steps and close() on the main thread; reachable() and idle() anywhere.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ServiceThread.h"
#include "platform/tree/MainThreadChannel.h"
#include "platform/tree/NetworkedTreeAuth.h"
#include "platform/tree/ReconnectBackoff.h"
#include "platform/tree/TreeConnection.h"
#include "platform/tree/TreeHttp.h"
#include "platform/tree/TreeOutbox.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

class NetworkedTreeConnection final : public TreeConnection {
public:
    /// `base` is "http(s)://host:port"; the outbox file is kept in the data folder. The queue
    /// and the log outlive this connection.
    NetworkedTreeConnection(std::string base, const std::filesystem::path& outboxFile, NetworkedTreeAuth auth,
                            engine::MainThreadQueue& queue, engine::Log& log);
    ~NetworkedTreeConnection() override;

    /// Stops every thread; undelivered calls are dropped and later requests refused. What the
    /// server has not confirmed stays in the outbox for the next start. Main thread.
    void close();
    bool reachable() const { return reachable_.load(); }
    /// No write waits to be kept or (while the server answers) sent, no request is under way,
    /// and every listener has had its first answer or is waiting to reconnect. Any thread.
    bool idle() const;
    /// Every write made so far is in the outbox on the disk. Any thread.
    bool keptOnDevice() const;
    /// The node as the server has it under this client's unconfirmed writes, read on the
    /// calling thread; for the console. `error` says why there is none.
    std::string dumpJson(const TreePath& path, std::string* error);

protected:
    void doSetValue(const TreePath& path, TreeValue value, WriteDone done) override;
    void doMergeUpdate(const TreePath& base, TreeMergeUpdate update, WriteDone done) override;
    void doGetValueOnce(const TreePath& path, ReadCallback done) override;
    ListenerId doAddValueListener(const TreeQueryParams& query, ValueCallback onValue) override;
    void doRemoveListener(ListenerId id) override;
    void doCountChildrenFrom(const TreePath& path, const std::string& orderByChild, TreeValue startAt,
                             CountCallback done) override;
    void doRunTransaction(const TreePath& path, TransactionFunction function, TransactionDone done) override;
    void deliver(std::function<void()> task) override { channel_->post(std::move(task)); }

private:
    struct Staged {
        TreePath path;
        TreeValue value;
        WriteDone done;
        std::optional<TreeMergeUpdate> merge;  // set: an update below `path`
    };
    struct Listener;
    struct Read {
        std::optional<TreeValue> value;  // nullopt: not answered
        std::optional<std::string> etag;
        std::string error;
    };

    void keepLoop();
    void sendLoop();
    void streamLoop(const std::shared_ptr<Listener>& listener);
    void takeEvent(const std::shared_ptr<Listener>& listener, const std::string& name, const std::string& data);
    /// The value at `path` of a tree that is `known` at `at`, under the unconfirmed writes.
    TreeValue overlaidLocked(const TreePath& at, TreeValue known, const TreePath& path) const;
    /// Whether an unconfirmed write replaced the node at `path` or one above it as a whole.
    bool coveredLocked(const TreePath& path) const;
    bool hasUnconfirmedWriteNear(const TreePath& path) const;
    bool unconfirmedWriteNearLocked(const TreePath& path) const;
    /// Before a read, a count or a stream goes to the server: this client's writes near `path`
    /// are confirmed first, or a short while passes, or the server is away, or `going` turns false.
    void waitForOwnWrites(const TreePath& path, const std::function<bool()>& going);
    /// A write the server now holds: every listener's copy takes it.
    void applyConfirmedLocked(const TreePath& path, const TreeValue& value);
    /// The same for a merging update: each listener's copy takes its joins.
    void applyConfirmedMergeLocked(const TreePath& base, const TreeMergeUpdate& update);
    void refreshListenersLocked();
    void refreshLocked(const std::shared_ptr<Listener>& listener);
    Read readFromServer(const std::string& target, bool withEtag);
    void runOnRequestThread(std::function<void()> job);
    void attemptTransaction(const TreePath& path, const TransactionFunction& function, const TransactionDone& done,
                            const Read& current, int attempt);
    /// Keeps reachable() up to date with what the last exchange with the server showed.
    void noteAnswer(const TreeHttpAnswer& answer);

    const std::shared_ptr<MainThreadChannel> channel_;
    TreeHttp http_;
    NetworkedTreeAuth auth_;
    TreeOutbox outbox_;
    std::atomic<bool> reachable_{true};
    std::atomic<bool> closing_{false};
    std::atomic<int> requestsUnderWay_{0};

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable wake_;
    std::deque<Staged> staged_;  // made, not yet in the outbox
    bool sending_ = false;
    std::map<ListenerId, std::shared_ptr<Listener>> listeners_;
    std::vector<std::pair<std::shared_ptr<Listener>, std::thread>> streamThreads_;
    std::chrono::steady_clock::time_point retryAt_;  // the sender's next try after a failure
    ListenerId nextListener_ = 1;

    ServiceThread requests_;
    std::thread sender_;  // last two: start after everything they use
    std::thread keeper_;
};

}  // namespace platform
