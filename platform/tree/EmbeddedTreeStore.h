#pragma once
// The embedded tree database: the whole tree in memory, kept durable in one data file
// (see TreeDurableFiles), shared by every client of the process that names that file.
//
// Threads. Every public function may be called from any thread. Reads, writes and the
// evaluation of listeners' queries happen at once on the caller's thread, under the store's
// lock, so a client reads its own writes immediately; listener sinks are called under that
// lock and must only queue work. Listeners ordered by the same child field of the same node
// share one standing index of its children, kept while any of them is attached: a write
// moves one entry however large the node is, and attaching another such listener reads only
// the entries it returns. Saving happens on the store's worker thread: it appends writes to
// the journal in batches, flushes them to the disk, and then counts them as durable; it also
// folds the journal into a new snapshot when the journal grows.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tree/DataSnapshot.h"
#include "platform/tree/TreeDurableFiles.h"
#include "platform/tree/TreeMerge.h"
#include "platform/tree/TreeOrderIndex.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeQueryParams.h"
#include "platform/tree/TreeValue.h"

namespace engine {
class Log;
}

namespace platform {

class EmbeddedTreeStore {
public:
    struct Options {
        /// The journal is folded into a new snapshot once it is larger than this and than
        /// the last snapshot (so a large tree is not rewritten for every few writes).
        std::size_t journalBytesBeforeSnapshot = std::size_t{1} << 20;
    };
    using ListenerId = std::uint64_t;
    /// Receives a listener's new result; called under the store's lock, so it only queues.
    using ResultSink = std::function<void(const DataSnapshot&)>;
    struct VersionedValue {
        TreeValue value;
        std::uint64_t version = 0;  // changes whenever anything at, above or below the node is written
    };

    /// Opens (or creates) the data file and its journal; damage is logged and set aside. The
    /// log outlives the store. Prefer shared(), which gives every opener of a file the same
    /// store.
    EmbeddedTreeStore(std::filesystem::path file, engine::Log& log, Options options);
    EmbeddedTreeStore(std::filesystem::path file, engine::Log& log)
        : EmbeddedTreeStore(std::move(file), log, Options{}) {}
    /// Saves the writes not yet saved, then stops the worker.
    ~EmbeddedTreeStore();
    EmbeddedTreeStore(const EmbeddedTreeStore&) = delete;
    EmbeddedTreeStore& operator=(const EmbeddedTreeStore&) = delete;

    /// The process's store for this file, opened on first use and closed with its last user.
    static std::shared_ptr<EmbeddedTreeStore> shared(const std::filesystem::path& file, engine::Log& log);

    const std::filesystem::path& file() const { return file_; }
    /// False when the files could not be locked or written: changes then live in memory
    /// only, and count as durable at once.
    bool persistent() const { return persistent_; }

    /// Replaces the node's value (null removes it) and returns the write's sequence number;
    /// a refused path or value is logged and returns 0.
    std::uint64_t setValue(const TreePath& path, TreeValue value);
    /// Makes the update's writes, each joined with what its node holds (see TreeMerge.h), in
    /// one step under the lock; they reach the journal together. The sequence number to wait
    /// for, or nullopt when a resulting value is refused (logged; nothing is written).
    std::optional<std::uint64_t> mergeUpdate(const TreePath& base, const TreeMergeUpdate& update);
    /// The node's current value (null when it does not exist).
    TreeValue read(const TreePath& path) const;
    /// The value with its version, for a transaction's compare-and-set.
    VersionedValue readVersioned(const TreePath& path) const;
    /// Stores the value only if the node's version is still `version`; the write's sequence
    /// number, or nullopt when the node changed meanwhile.
    std::optional<std::uint64_t> setValueIfUnchanged(const TreePath& path, std::uint64_t version, TreeValue value);

    /// How many children of the node at `path` have a field `orderByChild` that orders at or
    /// after `startAt`; a listener's index of the same order answers it without a pass over
    /// the children.
    std::size_t countChildrenFrom(const TreePath& path, const std::string& orderByChild,
                                  const TreeValue& startAt) const;
    /// Calls `sink` with the query's current result now and with every different result after
    /// a write. Returns the listener's id.
    ListenerId addListener(TreeQueryParams query, ResultSink sink);
    /// No call of the sink starts after this returns.
    void removeListener(ListenerId id);
    /// How many standing order indexes the attached listeners keep (one per node and field).
    std::size_t orderIndexCount() const;

    /// Every write up to this sequence number survives a kill.
    std::uint64_t durableSequence() const;
    /// Runs `task` (on the worker thread, or here when it already is) once the write with this
    /// sequence number is durable. The task must only queue work.
    void whenDurable(std::uint64_t sequence, std::function<void()> task);
    /// Waits until every write made before the call is durable and the tasks waiting for
    /// them have run; false after `timeout`.
    bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Every write made so far is durable and the tasks waiting for it have run. Any thread.
    bool idle() const;
    /// Tells `observer` (on the worker thread) each new durable sequence number: the
    /// acknowledgement of saved writes, for tests and the console.
    void setDurableObserver(std::function<void(std::uint64_t)> observer);

    /// For the automation console: the node at the slash path as JSON text ("null" when it
    /// does not exist); "" with the reason in *error when the path is refused.
    std::string dumpJson(std::string_view slashPath, std::string* error = nullptr) const;
    /// For the automation console: replaces the node at the slash path by the JSON; false with
    /// the reason in *error (and a log line) when the path, a key or the JSON is refused.
    bool setJsonAt(std::string_view slashPath, std::string_view json, std::string* error = nullptr);

private:
    // (node, ordering field): the listeners that order that node by that field share its index.
    using OrderIndexKey = std::pair<TreePath, std::string>;
    struct SharedOrderIndex {
        TreeOrderIndex index;
        int listeners = 0;
    };
    struct Listener {
        TreeQueryParams query;
        ResultSink sink;
        DataSnapshot last;
        SharedOrderIndex* index = nullptr;  // for queries ordered by a child field; owned by orderIndexes_
    };

    DataSnapshot resultLocked(const Listener& listener) const;

    std::uint64_t applyLocked(const TreePath& path, TreeValue value);
    std::uint64_t versionLocked(const TreePath& path) const;
    void markDurable(std::uint64_t sequence);
    void runWorker();
    void saveBatch(std::vector<TreeDurableFiles::Entry>& batch);
    void maybeWriteSnapshot();

    const std::filesystem::path file_;
    engine::Log& log_;
    const Options options_;
    TreeDurableFiles files_;  // the worker's, once the constructor has opened it
    bool persistent_ = false;

    mutable std::mutex mutex_;  // guards everything down to workReady_
    TreeValue root_;
    std::uint64_t appliedSequence_ = 0;
    // Recent writes' paths, for node versions: a node's version is the newest of these that
    // overlaps it, or historyFloor_ when none does (older writes are forgotten, which can only
    // make a transaction retry, never miss a change).
    std::deque<std::pair<std::uint64_t, TreePath>> history_;
    std::uint64_t historyFloor_ = 0;
    std::map<ListenerId, Listener> listeners_;
    std::map<OrderIndexKey, SharedOrderIndex> orderIndexes_;  // map nodes stay put: listeners point at them
    ListenerId nextListenerId_ = 1;
    std::vector<TreeDurableFiles::Entry> pending_;
    bool stopping_ = false;
    std::condition_variable workReady_;

    mutable std::mutex durableMutex_;  // guards everything down to durableAdvanced_
    std::uint64_t durableSequence_ = 0;
    std::uint64_t announcedSequence_ = 0;  // durable, with its whenDurable tasks and observer run
    std::multimap<std::uint64_t, std::function<void()>> durableTasks_;
    std::function<void(std::uint64_t)> durableObserver_;
    std::condition_variable durableAdvanced_;

    std::size_t nextSnapshotAttemptBytes_ = 0;
    std::thread worker_;
};

}  // namespace platform
