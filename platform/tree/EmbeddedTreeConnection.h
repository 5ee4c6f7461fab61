#pragma once
// One embedded client's link to its store: requests go to the store at once (on the
// caller's thread), and every continuation and listener call goes through this client's
// MainThreadChannel to the main thread. Closing it ends its listeners and drops whatever it
// still had on the way.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/tree/EmbeddedTreeStore.h"
#include "platform/tree/MainThreadChannel.h"
#include "platform/tree/TreeConnection.h"

namespace engine {
class MainThreadQueue;
}

namespace platform {

class EmbeddedTreeConnection final : public TreeConnection {
public:
    /// The queue and the log outlive this connection.
    EmbeddedTreeConnection(std::shared_ptr<EmbeddedTreeStore> store, engine::MainThreadQueue& queue, engine::Log& log);
    ~EmbeddedTreeConnection() override;

    /// Lets go of the store: listeners end, queued deliveries are dropped, and later requests
    /// are refused with a log line. Main thread.
    void close();
    /// The store, or null once closed.
    std::shared_ptr<EmbeddedTreeStore> store() const;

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
    struct ListenerState {
        explicit ListenerState(ValueCallback callback) : onValue(std::move(callback)) {}
        ValueCallback onValue;
        std::atomic<bool> attached{true};
    };

    std::shared_ptr<EmbeddedTreeStore> storeOrLog(const char* request, const TreePath& path) const;
    void attemptTransaction(const TreePath& path, const TransactionFunction& function, const TransactionDone& done);

    const std::shared_ptr<MainThreadChannel> channel_;
    mutable std::mutex mutex_;  // guards store_ and listeners_
    std::shared_ptr<EmbeddedTreeStore> store_;
    std::map<ListenerId, std::shared_ptr<ListenerState>> listeners_;  // by the store's listener id
};

}  // namespace platform
