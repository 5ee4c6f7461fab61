/*
 * Passes one client's tree requests to a store that others may share, and brings the answers back
 * through the client's channel. A request takes its own reference to the store, works on the
 * calling thread and posts its callback; a write's callback waits until the store reports the
 * write durable. Transactions go through the channel first and then repeat read, function and
 * compare-and-set. Closing empties store_, after which requests are logged and get no callback.
 */
#include "platform/tree/EmbeddedTreeConnection.h"

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/tree/TreeRefusal.h"

namespace platform {

// The channel is shared because sinks and durability tasks keep a copy of it, and the store may
// still run them when this connection is gone. For the same reason they must not capture `this`.
EmbeddedTreeConnection::EmbeddedTreeConnection(std::shared_ptr<EmbeddedTreeStore> store, engine::MainThreadQueue& queue,
                                               engine::Log& log)
    : TreeConnection(log), channel_(std::make_shared<MainThreadChannel>(queue)), store_(std::move(store)) {}

EmbeddedTreeConnection::~EmbeddedTreeConnection() { close(); }

// Holds mutex_ while calling into the store, as adding a listener does. A sink runs under the
// store's lock, so it must not take mutex_ in turn; it only posts to the channel.
void EmbeddedTreeConnection::close() {
    std::lock_guard lock(mutex_);
    channel_->close();
    if (store_) {
        for (auto& [id, state] : listeners_) {
            state->attached = false;
            store_->removeListener(id);
        }
    }
    listeners_.clear();
    // Gives up this client's reference only. A request already under way holds its own and can
    // finish.
    store_.reset();
}

std::shared_ptr<EmbeddedTreeStore> EmbeddedTreeConnection::store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

std::shared_ptr<EmbeddedTreeStore> EmbeddedTreeConnection::storeOrLog(const char* request, const TreePath& path) const {
    auto store = this->store();
    if (!store)
        log().warning("tree: refused a {} at {}: the database is closed", request, engine::quote(toSlashPath(path)));
    return store;
}

void EmbeddedTreeConnection::doSetValue(const TreePath& path, TreeValue value, WriteDone done) {
    auto store = storeOrLog("write", path);
    if (!store) return;  // closed: nothing is delivered any more
    const std::uint64_t sequence = store->setValue(path, std::move(value));
    if (!done) return;
    // Zero is free to mean refusal, since the store raises its counter before it numbers a write.
    if (sequence == 0) {
        deliver([done = std::move(done)] { done(std::string("the store refused the write")); });
        return;
    }
    // Reported only once the journal record is flushed, so what the game shows as saved is.
    store->whenDurable(sequence,
                       [channel = channel_, done = std::move(done)] { channel->post([done] { done(std::nullopt); }); });
}

void EmbeddedTreeConnection::doMergeUpdate(const TreePath& base, TreeMergeUpdate update, WriteDone done) {
    auto store = storeOrLog("update", base);
    if (!store) return;
    const auto sequence = store->mergeUpdate(base, update);
    if (!done) return;
    // Tests the optional, not the number: an empty update on a store still at sequence 0 succeeds
    // with 0, which counts as durable at once.
    if (!sequence) {
        deliver([done = std::move(done)] { done(std::string("the store refused the update")); });
        return;
    }
    store->whenDurable(*sequence,
                       [channel = channel_, done = std::move(done)] { channel->post([done] { done(std::nullopt); }); });
}

void EmbeddedTreeConnection::doGetValueOnce(const TreePath& path, ReadCallback done) {
    auto store = storeOrLog("read", path);
    if (!store) return;
    // Read now, so the snapshot may hold writes not yet saved, and writes made before the callback
    // runs do not show in it.
    DataSnapshot snapshot(path.empty() ? std::string() : path.back(), store->read(path));
    deliver([done = std::move(done), snapshot = std::move(snapshot)] { done(ReadResult{false, true, {}, snapshot}); });
}

void EmbeddedTreeConnection::doCountChildrenFrom(const TreePath& path, const std::string& orderByChild,
                                                 TreeValue startAt, CountCallback done) {
    auto store = storeOrLog("count", path);
    if (!store) return;
    const std::size_t count = store->countChildrenFrom(path, orderByChild, startAt);
    deliver([done = std::move(done), count] { done(CountResult{count, {}}); });
}

TreeConnection::ListenerId EmbeddedTreeConnection::doAddValueListener(const TreeQueryParams& query,
                                                                      ValueCallback onValue) {
    // Locked until the id is recorded; otherwise close() could run in between and leave a listener
    // in the store that nothing here would remove.
    std::lock_guard lock(mutex_);
    if (!store_) {
        log().warning("tree: refused a listener at {}: the database is closed", engine::quote(toSlashPath(query.path)));
        return 0;
    }
    // Owned jointly by the map, the sink and the queued calls, so the flag can still be read after
    // the map entry is erased.
    auto state = std::make_shared<ListenerState>(std::move(onValue));
    // The check of `attached` happens on the main thread when the call is due, so a listener
    // removed after its result was queued is not called with it.
    auto sink = [channel = channel_, state](const DataSnapshot& result) {
        // The result is captured by copy: the store passes a reference to its own last result,
        // which a later write may replace.
        channel->post([state, result] {
            if (state->attached) state->onValue(ValueEvent{std::nullopt, result});
        });
    };
    ListenerId id = store_->addListener(query, std::move(sink));
    listeners_.emplace(id, std::move(state));
    return id;
}

void EmbeddedTreeConnection::doRemoveListener(ListenerId id) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    it->second->attached = false;
    if (store_) store_->removeListener(id);
    listeners_.erase(it);
}

void EmbeddedTreeConnection::doRunTransaction(const TreePath& path, TransactionFunction function,
                                              TransactionDone done) {
    // The function is game code, so it runs on the main thread like every continuation.
    std::weak_ptr<TreeConnection> self = weak_from_this();
    // Only a weak reference travels with the task, so a waiting transaction does not keep the
    // connection alive. If the connection is gone by then, neither the function nor `done` is
    // called.
    deliver([self, path, function = std::move(function), done = std::move(done)] {
        if (auto connection = std::static_pointer_cast<EmbeddedTreeConnection>(self.lock()))
            connection->attemptTransaction(path, function, done);
    });
}

void EmbeddedTreeConnection::attemptTransaction(const TreePath& path, const TransactionFunction& function,
                                                const TransactionDone& done) {
    auto store = storeOrLog("transaction", path);
    if (!store) return;
    std::string key = path.empty() ? std::string() : path.back();
    for (int attempt = 0; attempt < maxTransactionAttempts; ++attempt) {
        // Value and version come from one locked read. If the version is 7 and write 8 then
        // touches the node, the compare-and-set fails and the function runs again on the new
        // value, so it must bear being called several times.
        auto current = store->readVersioned(path);
        MutableData data(key, current.value);
        if (function(data) == TransactionStep::Abort) {
            // Called directly: this already runs on the main thread, and there is no write to wait
            // for.
            done(TransactionOutcome{false, std::nullopt, DataSnapshot(key, current.value)});
            return;
        }
        // Checked before the commit because setValueIfUnchanged answers nullopt both for a refused
        // value and for a changed node, and this loop takes nullopt as a reason to try again.
        if (auto refusal = writeRefusal(path, data.value())) {
            log().warning("tree: refused a transaction's value at {}: {}", engine::quote(toSlashPath(path)), *refusal);
            done(TransactionOutcome{false, *refusal, DataSnapshot(key, current.value)});
            return;
        }
        // Compare-and-set: the value is stored only if nothing touched the node since the read.
        if (auto sequence = store->setValueIfUnchanged(path, current.version, data.value())) {
            TransactionOutcome outcome{true, std::nullopt, DataSnapshot(key, data.value())};
            store->whenDurable(*sequence, [channel = channel_, done, outcome = std::move(outcome)] {
                channel->post([done, outcome] { done(outcome); });
            });
            return;
        }
    }
    auto reason = fmt::format("the node kept changing; gave up after {} attempts", maxTransactionAttempts);
    log().error("tree: transaction at {} failed: {}", engine::quote(toSlashPath(path)), reason);
    done(TransactionOutcome{false, reason, DataSnapshot(key, store->read(path))});
}

}  // namespace platform
