/*
 * Keeps a tree in memory, applies each write to it at once under mutex_, and lets a worker thread
 * append the writes to a journal in batches, with a fresh snapshot when the journal has grown
 * large. Every write gets the next sequence number, and progress is tracked by three counters:
 * applied, then durable, then announced, each never ahead of the one before. mutex_ guards the
 * tree, its listeners and the queue, durableMutex_ the durable side; no function here holds both.
 * Durability tasks run with neither held, while listener sinks run under mutex_.
 */
#include "platform/tree/EmbeddedTreeStore.h"

// Index
//   opening, sharing, closing
//   reads and writes
//   listeners
//   durability and the worker
//   console

#include <algorithm>
#include <cassert>

#include "engine/Log.h"
#include "engine/WorkSignal.h"
#include "platform/tree/TreeRefusal.h"
#include "platform/tree/TreeValueOrder.h"

namespace platform {

namespace {

// Enough recent writes that a transaction, which reads and commits within one task, always
// finds the writes made in between.
constexpr std::size_t historyLength = 4096;

}  // namespace

// --- opening, sharing, closing --------------------------------------------------------------

EmbeddedTreeStore::EmbeddedTreeStore(std::filesystem::path file, engine::Log& log, Options options)
    : file_(std::move(file)), log_(log), options_(options), files_(file_, log) {
    auto contents = files_.open();
    root_ = std::move(contents.root);
    // All counters start at the sequence found on disk, so a newly opened store is idle. If the
    // files end at 120, an untouched node has version 120 and the first write becomes 121.
    appliedSequence_ = durableSequence_ = announcedSequence_ = historyFloor_ = contents.sequence;
    persistent_ = files_.writable();
    // Started last, when the tree and the counters are in place. Without writable files there is
    // no worker and nothing is queued; the write methods then mark their writes durable
    // themselves.
    if (persistent_) worker_ = std::thread([this] { runWorker(); });
}

EmbeddedTreeStore::~EmbeddedTreeStore() {
    {
        // Set under the lock so that the worker cannot check the flag, miss the notification and
        // then sleep on. The join below waits until the worker has saved what is queued or given
        // up on it.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<EmbeddedTreeStore> EmbeddedTreeStore::shared(const std::filesystem::path& file, engine::Log& log) {
    static std::mutex registryMutex;
    // Weak references, so the registry does not keep a store open; an expired entry is replaced by
    // the next caller.
    static std::map<std::string, std::weak_ptr<EmbeddedTreeStore>> registry;
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    std::string name = ec ? file.string() : canonical.string();

    // Held while the store is built, so two callers asking for the same file at once cannot both
    // open it.
    std::lock_guard lock(registryMutex);
    if (auto open = registry[name].lock()) return open;
    auto store = std::make_shared<EmbeddedTreeStore>(file, log);
    registry[name] = store;
    return store;
}

// --- reads and writes -----------------------------------------------------------------------

std::uint64_t EmbeddedTreeStore::applyLocked(const TreePath& path, TreeValue value) {
    // The caller holds mutex_ and has already checked path and value. Numbering and queueing
    // happen under the same lock, so pending_ stays in sequence order, which the worker relies on.
    std::uint64_t sequence = ++appliedSequence_;
    if (persistent_) {
        // Queues a copy, because the value itself is moved into the tree further down.
        pending_.push_back({sequence, path, value});
        workReady_.notify_one();
    }
    // An index has to see the tree on both sides of the change: here with the old value still in
    // place, and again after setAt.
    for (auto& [key, shared] : orderIndexes_)
        if (treePathsOverlap(shared.index.path(), path)) shared.index.beforeWrite(root_, path);
    root_.setAt(path, std::move(value));
    history_.emplace_back(sequence, path);
    if (history_.size() > historyLength) {
        // The floor is the newest forgotten write. Starting from an empty store, writes 1 to 4096
        // fit; write 4097 pushes out number 1 and the floor becomes 1.
        historyFloor_ = history_.front().first;
        history_.pop_front();
    }
    for (auto& [key, shared] : orderIndexes_)
        if (treePathsOverlap(shared.index.path(), path)) shared.index.afterWrite(root_, path);
    for (auto& [id, listener] : listeners_) {
        if (!treePathsOverlap(listener.query.path, path)) continue;
        auto result = resultLocked(listener);
        // A write can leave a listener's result as it was, for instance when it changes a child
        // outside a limited query; such a listener is not called.
        if (result == listener.last) continue;
        listener.last = std::move(result);
        // Called under mutex_, so a sink gets its results in write order. It has to be quick, as
        // reads and writes of the tree wait for it.
        listener.sink(listener.last);
    }
    return sequence;
}

std::uint64_t EmbeddedTreeStore::setValue(const TreePath& path, TreeValue value) {
    if (auto refusal = treeRefusal(path, &value)) {
        log_.warning("tree: refused a write at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        return 0;
    }
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        sequence = applyLocked(path, std::move(value));
    }
    // Outside the lock, since this runs waiting tasks, which may want to use the store themselves.
    if (!persistent_) markDurable(sequence);
    return sequence;
}

std::optional<std::uint64_t> EmbeddedTreeStore::mergeUpdate(const TreePath& base, const TreeMergeUpdate& update) {
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        TreeWrites writes = resolveTreeMerge(base, update, [this](const TreePath& at) { return root_.at(at); });
        // Every write is checked before the first is applied, so a refused update changes nothing.
        for (auto& [path, value] : writes)
            if (auto refusal = treeRefusal(path, &value)) {
                log_.warning("tree: refused an update at {}: {}", engine::quote(toSlashPath(path)), *refusal);
                return std::nullopt;
            }
        // Nothing to change: what is there was saved with the writes before it.
        sequence = appliedSequence_;
        // Each write gets its own number, and the last one is returned: three writes after 40
        // become 41 to 43, and 43 being durable covers them all. The lock is kept throughout, so
        // no reader sees half an update and the worker takes the writes in one batch. Listeners,
        // however, are called write by write.
        for (auto& [path, value] : writes) sequence = applyLocked(path, std::move(value));
    }
    if (!persistent_) markDurable(sequence);
    return sequence;
}

TreeValue EmbeddedTreeStore::read(const TreePath& path) const {
    std::lock_guard lock(mutex_);
    return root_.at(path);
}

std::size_t EmbeddedTreeStore::countChildrenFrom(const TreePath& path, const std::string& orderByChild,
                                                 const TreeValue& startAt) const {
    std::lock_guard lock(mutex_);
    // Uses an index only if a listener already keeps one for this path and child. Otherwise the
    // children are walked, and no index is built for the sake of one count.
    if (auto shared = orderIndexes_.find(OrderIndexKey{path, orderByChild}); shared != orderIndexes_.end())
        return shared->second.index.countFrom(startAt);
    std::size_t count = 0;
    for (const auto& [key, child] : root_.at(path).children())
        if (compareTreeValuesForOrdering(child.child(orderByChild), startAt) >= 0) ++count;
    return count;
}

std::uint64_t EmbeddedTreeStore::versionLocked(const TreePath& path) const {
    // Searches from the newest write back, so the first overlap is the latest. With no match the
    // floor is returned, which is at least as high as any forgotten write. A node may thus look
    // changed when it was not, but never unchanged when it was.
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if (treePathsOverlap(it->second, path)) return it->first;
    return historyFloor_;
}

EmbeddedTreeStore::VersionedValue EmbeddedTreeStore::readVersioned(const TreePath& path) const {
    std::lock_guard lock(mutex_);
    return {root_.at(path), versionLocked(path)};
}

std::optional<std::uint64_t> EmbeddedTreeStore::setValueIfUnchanged(const TreePath& path, std::uint64_t version,
                                                                    TreeValue value) {
    if (auto refusal = treeRefusal(path, &value)) {
        log_.warning("tree: refused a write at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        return std::nullopt;
    }
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        // Compared under the same lock that applies the write, so no other write can come between
        // the two.
        if (versionLocked(path) != version) return std::nullopt;
        sequence = applyLocked(path, std::move(value));
    }
    if (!persistent_) markDurable(sequence);
    return sequence;
}

// --- listeners ------------------------------------------------------------------------------

EmbeddedTreeStore::ListenerId EmbeddedTreeStore::addListener(TreeQueryParams query, ResultSink sink) {
    std::lock_guard lock(mutex_);
    ListenerId id = nextListenerId_++;
    Listener listener{std::move(query), std::move(sink), {}, nullptr};
    if (listener.query.orderByChild) {
        OrderIndexKey key{listener.query.path, *listener.query.orderByChild};
        // Listeners with the same path and ordering child share one index, built by the first of
        // them and counted so that the last can remove it.
        auto found = orderIndexes_.find(key);
        if (found == orderIndexes_.end()) {
            found = orderIndexes_.emplace(key, SharedOrderIndex{TreeOrderIndex(key.first, key.second), 0}).first;
            found->second.index.rebuild(root_);
        }
        ++found->second.listeners;
        listener.index = &found->second;
    }
    // The first result is delivered and the listener registered under one lock, so no write can
    // fall between them and go unreported.
    listener.last = resultLocked(listener);
    listener.sink(listener.last);
    listeners_.emplace(id, std::move(listener));
    return id;
}

void EmbeddedTreeStore::removeListener(ListenerId id) {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;
    // The index goes with its last listener. The listener's own entry is erased afterwards,
    // because `query` refers into it.
    if (const auto& query = it->second.query; query.orderByChild && --it->second.index->listeners == 0)
        orderIndexes_.erase(OrderIndexKey{query.path, *query.orderByChild});
    listeners_.erase(it);
}

std::size_t EmbeddedTreeStore::orderIndexCount() const {
    std::lock_guard lock(mutex_);
    return orderIndexes_.size();
}

DataSnapshot EmbeddedTreeStore::resultLocked(const Listener& listener) const {
    if (listener.index) return listener.index->index.result(root_, listener.query.limitToLast);
    return listener.query.evaluate(root_);
}

// --- durability and the worker --------------------------------------------------------------

std::uint64_t EmbeddedTreeStore::durableSequence() const {
    std::lock_guard lock(durableMutex_);
    return durableSequence_;
}

void EmbeddedTreeStore::whenDurable(std::uint64_t sequence, std::function<void()> task) {
    {
        std::lock_guard lock(durableMutex_);
        // Checked and queued under the lock with which markDurable collects tasks, so none is left
        // behind. A task for a sequence already durable runs at once on the caller's thread, any
        // other on the thread that marks it durable.
        if (sequence > durableSequence_) {
            durableTasks_.emplace(sequence, std::move(task));
            return;
        }
    }
    task();
}

void EmbeddedTreeStore::setDurableObserver(std::function<void(std::uint64_t)> observer) {
    std::lock_guard lock(durableMutex_);
    // markDurable calls a copy of the observer, so the old one may still be running when this
    // returns.
    durableObserver_ = std::move(observer);
}

bool EmbeddedTreeStore::flush(std::chrono::milliseconds timeout) {
    std::uint64_t target = 0;
    {
        std::lock_guard lock(mutex_);
        // The target is fixed here; writes made during the wait do not prolong it.
        target = appliedSequence_;
    }
    std::unique_lock lock(durableMutex_);
    return durableAdvanced_.wait_for(lock, timeout, [&] { return announcedSequence_ >= target; });
}

bool EmbeddedTreeStore::idle() const {
    std::uint64_t applied = 0;
    {
        std::lock_guard lock(mutex_);
        applied = appliedSequence_;
    }
    std::lock_guard lock(durableMutex_);
    return announcedSequence_ >= applied;
}

void EmbeddedTreeStore::markDurable(std::uint64_t sequence) {
    std::vector<std::function<void()>> due;
    std::function<void(std::uint64_t)> observer;
    {
        std::lock_guard lock(durableMutex_);
        // A number can arrive after a higher or equal one has covered it: a snapshot may mark 50
        // while writes 46 to 50 still wait for the journal, and their batch then finds nothing
        // left to do.
        if (sequence <= durableSequence_) return;
        durableSequence_ = sequence;
        auto end = durableTasks_.upper_bound(sequence);
        // Moved out under the lock and run after it is released, in order of sequence, so a task
        // may call whenDurable again.
        for (auto it = durableTasks_.begin(); it != end; ++it) due.push_back(std::move(it->second));
        durableTasks_.erase(durableTasks_.begin(), end);
        observer = durableObserver_;
    }
    for (auto& task : due) task();
    if (observer) observer(sequence);
    {
        // Only now does flush() return: what waited for these writes is on its way.
        std::lock_guard lock(durableMutex_);
        announcedSequence_ = std::max(announcedSequence_, sequence);
    }
    durableAdvanced_.notify_all();
    engine::WorkSignal::shared().ring();  // a frame waiting for the store to go idle looks again
}

void EmbeddedTreeStore::runWorker() {
    std::unique_lock lock(mutex_);
    while (true) {
        workReady_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping, and everything is saved
        // Takes everything queued at once and saves it without the lock. Writes go on meanwhile
        // and form the next batch.
        auto batch = std::move(pending_);
        pending_.clear();
        lock.unlock();
        saveBatch(batch);
        lock.lock();
    }
}

void EmbeddedTreeStore::saveBatch(std::vector<TreeDurableFiles::Entry>& batch) {
    std::string error;
    // Repeats the whole batch until it is saved, so later batches cannot overtake it. When the
    // store is closing, a failed first attempt is followed by one more without delay; if that
    // fails too, the batch is given up and its durability tasks are not run.
    for (int attempt = 1; !files_.append(batch, &error); ++attempt) {
        std::unique_lock lock(mutex_);
        if (stopping_ && attempt > 1) {
            log_.error("tree: closing with {} writes not saved: {}", batch.size(), error);
            return;
        }
        if (attempt == 1) log_.error("tree: {} writes are not saved yet, retrying: {}", batch.size(), error);
        // The writes stay in memory meanwhile; retry once a second (at once when closing).
        workReady_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; });
    }
    markDurable(batch.back().sequence);
    maybeWriteSnapshot();
}

void EmbeddedTreeStore::maybeWriteSnapshot() {
    std::size_t journal = files_.journalBytes();
    // The journal must outgrow both the configured size and the last snapshot, so a large tree is
    // not rewritten for a few changes. With a setting of 100 bytes and a snapshot of 300, a
    // journal of 250 waits and one of 301 starts a snapshot.
    if (journal <= std::max(options_.journalBytesBeforeSnapshot, files_.snapshotBytes())) return;
    if (journal < nextSnapshotAttemptBytes_) return;
    TreeValue root;
    std::uint64_t sequence = 0;
    {
        // A copy shares the records; writes made while it is saved copy what they change.
        std::lock_guard lock(mutex_);
        root = root_;
        sequence = appliedSequence_;
    }
    std::string error;
    if (!files_.writeSnapshot(root, sequence, &error)) {
        log_.error("tree: cannot write the snapshot {}: {}; the journal keeps growing meanwhile", file_.string(),
                   error);
        // Puts off the next attempt until the journal has grown by the configured size again: a
        // failure at 301 bytes with a setting of 100 means no retry before 401.
        nextSnapshotAttemptBytes_ = journal + options_.journalBytesBeforeSnapshot;
        return;
    }
    nextSnapshotAttemptBytes_ = 0;
    // The snapshot holds every write up to `sequence`, even those still waiting for the journal.
    markDurable(sequence);
}

// --- console --------------------------------------------------------------------------------

std::string EmbeddedTreeStore::dumpJson(std::string_view slashPath, std::string* error) const {
    std::string problem;
    auto path = parseSlashPath(slashPath, &problem);
    // A path that does not parse gives an empty text, with the reason in `error` if the caller
    // passed one.
    if (!path) {
        log_.warning("tree: refused to read a console path: {}", problem);
        if (error) *error = problem;
        return {};
    }
    return read(*path).toJsonText();
}

bool EmbeddedTreeStore::setJsonAt(std::string_view slashPath, std::string_view json, std::string* error) {
    std::string problem;
    auto path = parseSlashPath(slashPath, &problem);
    std::optional<TreeValue> value;
    // Each step runs only if the one before succeeded, so `problem` holds the reason of the step
    // that failed.
    if (path) value = TreeValue::parseJson(json, &problem);
    if (value) {
        // Checked here although setValue checks too, because setValue reports a refusal only as 0
        // and the console needs the reason.
        if (auto refusal = treeRefusal(*path, &*value))
            problem = *refusal;
        else {
            setValue(*path, std::move(*value));
            return true;
        }
    }
    log_.warning("tree: refused a console write: {}", problem);
    if (error) *error = problem;
    return false;
}

}  // namespace platform
