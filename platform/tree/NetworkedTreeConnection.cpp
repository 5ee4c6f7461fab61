/*
 * Client side of a tree database spoken to over HTTP, which shows local writes before the server
 * has them. A write goes into staged_, is moved to the on-disk outbox_ by keepLoop and is sent
 * from there, oldest first, by sendLoop; once confirmed it is folded into what the listeners know.
 * Each listener has a thread that reads the server's event stream into its `known` value, and
 * refreshLocked lays the unconfirmed writes over that before queueing a result. Reads, counts and
 * transactions run as jobs on requests_. mutex_ guards the shared state: functions ending in
 * Locked expect it held, while noteAnswer and waitForOwnWrites take it themselves. Callbacks reach
 * the main thread through channel_.
 */
#include "platform/tree/NetworkedTreeConnection.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/tree/ServerEventParser.h"
#include "platform/tree/TreeUrl.h"
#include "platform/tree/TreeValueOrder.h"

namespace platform {

// --- sections: shared helpers, writes and the sender, listeners and their streams, reads,
// counts and transactions ------------------------------------------------------------------

struct NetworkedTreeConnection::Listener {
    Listener(ListenerId listenerId, TreeQueryParams params, ValueCallback callback)
        : id(listenerId), query(std::move(params)), onValue(std::move(callback)) {}

    const ListenerId id;
    const TreeQueryParams query;
    // Called on the main thread, from tasks posted to channel_, and there only while `attached`
    // still holds.
    const ValueCallback onValue;
    // Atomic because the stream thread and the main thread's queued tasks read it without taking
    // the mutex.
    std::atomic<bool> attached{true};
    std::atomic<bool> settled{false};   // first answer had, or waiting to reconnect
    std::atomic<bool> reopen{false};    // the stream is to be opened afresh
    std::atomic<bool> finished{false};  // its thread is done
    // Guarded by the connection's mutex:
    bool heard = false;  // the server's first value came
    // Holds confirmed data alone. Writes still in staged_ or outbox_ are laid over a copy in
    // refreshLocked, so a refused write vanishes from the results without having to be undone
    // here.
    TreeValue known;     // the node (or the query's result) as the server has it
    // The last result queued for onValue; an equal one is not queued again.
    std::optional<DataSnapshot> lastDelivered;
};

namespace {

using Clock = std::chrono::steady_clock;

// Equal paths count as prefixes, and the empty path (the root) is a prefix of every path. The size
// test has to come first, since std::equal with three iterators would read past the end of a
// shorter `path`.
bool isPrefix(const TreePath& prefix, const TreePath& path) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The keys below an ancestor: for a, b, c and from = 1 this gives b, c. `from` must not exceed the
// path's size; callers make sure of it with isPrefix.
TreePath tail(const TreePath& path, std::size_t from) { return TreePath(path.begin() + from, path.end()); }

std::string keyOf(const TreePath& path) { return path.empty() ? std::string() : path.back(); }

// The server's own sentence from a refusal's {"error": "..."}, quoted for a log line.
std::string serverError(const TreeHttpAnswer& answer) {
    if (!answer.reached()) return "the server cannot be reached: " + answer.transportError;
    // With exceptions off, text that is not JSON parses to a discarded value, for which
    // is_object() is false, so an HTML error page ends up as "no reason given".
    const auto body = nlohmann::json::parse(answer.body, nullptr, false);
    std::string why = body.is_object() && body.contains("error") && body["error"].is_string()
                          ? body["error"].get<std::string>()
                          : std::string("no reason given");
    return fmt::format("the server answered {}: {}", answer.status, engine::quote(why));
}

// "/a/b" from an event's path into keys; an event path the client cannot place is skipped.
std::optional<TreePath> eventPath(const nlohmann::json& data) {
    // The result is relative to the listener's node, not to the root of the tree.
    if (!data.is_object() || !data.contains("path") || !data["path"].is_string()) return std::nullopt;
    return parseSlashPath(data["path"].get<std::string>());
}

}  // namespace

NetworkedTreeConnection::NetworkedTreeConnection(std::string base, const std::filesystem::path& outboxFile,
                                                 NetworkedTreeAuth auth, engine::MainThreadQueue& queue,
                                                 engine::Log& log)
    : TreeConnection(log),
      channel_(std::make_shared<MainThreadChannel>(queue)),
      http_(std::move(base), auth.idToken),
      auth_(std::move(auth)),
      outbox_(outboxFile, log),
      sender_([this] { sendLoop(); }),
      keeper_([this] { keepLoop(); }) {
    if (auto waiting = outbox_.pending().size())
        log.info("tree: {} write(s) from before wait in the outbox for the server", waiting);
}

NetworkedTreeConnection::~NetworkedTreeConnection() { close(); }

void NetworkedTreeConnection::close() {
    // The exchange lets only the first call do the work, so an explicit close() followed by the
    // destructor joins each thread once.
    if (closing_.exchange(true)) return;
    // Closed before the threads are joined, so a result they still produce while stopping is
    // dropped instead of reaching the main thread's queue.
    channel_->close();
    std::vector<std::pair<std::shared_ptr<Listener>, std::thread>> streams;
    {
        // Taking the lock after closing_ is set also prevents a lost wake-up: a thread waiting on
        // wake_ either sees the flag when it tests its condition or is already asleep when
        // notify_all comes. The stream threads are swapped out so that they can be joined without
        // the lock, which they need in order to finish.
        std::lock_guard lock(mutex_);
        for (auto& [id, listener] : listeners_) listener->attached = false;
        listeners_.clear();
        streams.swap(streamThreads_);
    }
    wake_.notify_all();
    if (sender_.joinable()) sender_.join();
    if (keeper_.joinable()) keeper_.join();
    for (auto& [listener, thread] : streams) thread.join();
}

// Idle means that nothing can progress by itself right now. Entries in the outbox count as work
// only while the server is reachable; offline they may wait indefinitely, and a caller waiting for
// idleness would never get it.
bool NetworkedTreeConnection::idle() const {
    if (requestsUnderWay_.load() > 0) return false;
    std::lock_guard lock(mutex_);
    if (!staged_.empty() || sending_) return false;
    if (reachable_.load() && outbox_.front()) return false;
    for (const auto& [id, listener] : listeners_)
        if (!listener->settled.load()) return false;
    return true;
}

bool NetworkedTreeConnection::keptOnDevice() const {
    std::lock_guard lock(mutex_);
    // keepLoop removes an entry only after its append to the outbox has returned, so an empty
    // queue means that no write is still waiting to be put on the disk.
    return staged_.empty();
}

// Keeps reachable_ up to date and acts only when it changes, so a long outage logs one warning.
// Takes mutex_, so it must be called without it.
void NetworkedTreeConnection::noteAnswer(const TreeHttpAnswer& answer) {
    // 502, 503 and 504 are what a gateway says when the server behind it is away, so they count as
    // unreachable. Every other status, a 401 or a 500 included, proves that the server answered.
    const bool answered = answer.reached() && answer.status != 502 && answer.status != 503 && answer.status != 504;
    if (answered == reachable_.load()) return;
    reachable_ = answered;
    if (answered) {
        log().info("tree: the server answers again; waiting writes go out");
        {
            std::lock_guard lock(mutex_);
            // Cancels the rest of the sender's back-off, so writes go out as soon as any request
            // or stream gets through.
            retryAt_ = Clock::now();
        }
        wake_.notify_all();
    } else {
        log().warning("tree: the server cannot be reached ({}); writes wait on this device",
                      answer.reached() ? fmt::format("status {}", answer.status) : answer.transportError);
    }
}

// Builds a scratch tree with `known` at `at`, replays the unconfirmed writes on it and returns the
// node at `path`. With {"a":1} known at /p, an outbox write of 2 at /p/a and a staged write of 3
// at /p/b, the answer for /p is {"a":2,"b":3}. Writes above or beside the path need no special
// case, as they land in the same tree.
TreeValue NetworkedTreeConnection::overlaidLocked(const TreePath& at, TreeValue known, const TreePath& path) const {
    TreeValue root;
    root.setAt(at, std::move(known));
    auto lay = [&root](const TreePath& written, const TreeValue& value, const std::optional<TreeMergeUpdate>& merge) {
        if (!merge) {
            root.setAt(written, value);
            return;
        }
        // The merge joins with the scratch tree as it stands at this point, so it builds on the
        // earlier unconfirmed writes as well as on the server's value.
        for (auto& [mergedAt, joined] :
             resolveTreeMerge(written, *merge, [&root](const TreePath& p) { return root.at(p); }))
            root.setAt(mergedAt, std::move(joined));
    };
    // The outbox goes first because keepLoop moves entries from the front of staged_ to the
    // outbox: what is staged is newer and must win where two writes touch the same node.
    for (const auto& entry : outbox_.pending()) lay(entry.path, entry.value, entry.merge);
    for (const auto& write : staged_) lay(write.path, write.value, write.merge);
    return root.at(path);
}

// True when an unconfirmed write replaces the node or one of its ancestors, so that its value is
// known without the server. A write at /a covers /a/b, but one at /a/b does not cover /a, whose
// other children stay unknown.
bool NetworkedTreeConnection::coveredLocked(const TreePath& path) const {
    // A merge joins with what the server has, so it tells nothing of the node on its own.
    for (const auto& entry : outbox_.pending())
        if (!entry.merge && isPrefix(entry.path, path)) return true;
    for (const auto& write : staged_)
        if (!write.merge && isPrefix(write.path, path)) return true;
    return false;
}

bool NetworkedTreeConnection::hasUnconfirmedWriteNear(const TreePath& path) const {
    std::lock_guard lock(mutex_);
    return unconfirmedWriteNearLocked(path);
}

// Unlike coveredLocked, this looks for an overlap in either direction, since a write below the
// node changes its value too. A merge is judged by the paths it changes and not by its base: an
// update at /a that touches only /a/x is not near /a/y.
bool NetworkedTreeConnection::unconfirmedWriteNearLocked(const TreePath& path) const {
    auto near = [&path](const TreePath& written, const std::optional<TreeMergeUpdate>& merge) {
        if (!merge) return treePathsOverlap(written, path);
        for (const auto& changed : treeMergePaths(written, *merge))
            if (treePathsOverlap(changed, path)) return true;
        return false;
    };
    for (const auto& entry : outbox_.pending())
        if (near(entry.path, entry.merge)) return true;
    for (const auto& write : staged_)
        if (near(write.path, write.merge)) return true;
    return false;
}

// --- writes and the sender -----------------------------------------------------------------

void NetworkedTreeConnection::doSetValue(const TreePath& path, TreeValue value, WriteDone done) {
    if (closing_) {
        log().warning("tree: refused a write at {}: the database is closed", engine::quote(toSlashPath(path)));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // `done` travels with the entry and is posted by keepLoop once the outbox has taken the
        // write or failed to. It tells that the write is kept on the disk, not that the server has
        // accepted it.
        staged_.push_back(Staged{path, std::move(value), std::move(done)});
        // Listeners get the new value from here, before either the disk or the server has seen the
        // write.
        refreshListenersLocked();
    }
    wake_.notify_all();
}

void NetworkedTreeConnection::doMergeUpdate(const TreePath& base, TreeMergeUpdate update, WriteDone done) {
    if (closing_) {
        log().warning("tree: refused an update at {}: the database is closed", engine::quote(toSlashPath(base)));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        staged_.push_back(Staged{base, TreeValue(), std::move(done), std::move(update)});
        refreshListenersLocked();
    }
    wake_.notify_all();
}

// Writes are kept on the disk first, all of them, even while the server is away or a send
// hangs: this thread does nothing else, so a write is durable within a flush of being made.
void NetworkedTreeConnection::keepLoop() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (!staged_.empty()) {
            // Copied so that the disk write can run without the lock. The entry itself stays at
            // the front of staged_ meanwhile, so reads and listeners go on seeing it.
            const TreePath path = staged_.front().path;
            const TreeValue value = staged_.front().value;
            const std::optional<TreeMergeUpdate> merge = staged_.front().merge;
            lock.unlock();
            const auto id = merge ? outbox_.appendMerge(path, *merge) : outbox_.append(path, value);
            lock.lock();
            // Still the entry that was copied above: other threads only add at the back, and only
            // this thread removes.
            Staged kept = std::move(staged_.front());
            staged_.pop_front();
            if (!id) refreshListenersLocked();  // not made: it leaves what reads see
            if (kept.done)
                channel_->post([done = std::move(kept.done), made = id.has_value()] {
                    done(made ? std::nullopt : std::optional<std::string>("the write could not be kept on the disk"));
                });
            wake_.notify_all();  // the sender has an entry to send
            continue;
        }
        wake_.wait(lock, [&] { return closing_.load() || !staged_.empty(); });
    }
}

// Sends one entry at a time and leaves it at the front of the outbox until the server accepts or
// refuses it, so writes arrive in the order they were made and a later one cannot overtake one
// being retried.
void NetworkedTreeConnection::sendLoop() {
    ReconnectBackoff backoff;
    std::unique_lock lock(mutex_);
    while (!closing_) {
        auto entry = outbox_.front();
        if (!entry || Clock::now() < retryAt_) {
            // The condition is tested again on each wake-up, because wake_ is shared with the
            // keeper, the streams and waiting reads. noteAnswer may have moved retryAt_ to now,
            // which ends this wait early.
            if (entry)
                wake_.wait_until(lock, retryAt_, [&] { return closing_.load() || Clock::now() >= retryAt_; });
            else
                wake_.wait(lock, [&] { return closing_.load() || outbox_.front().has_value(); });
            continue;
        }
        // Tells idle() that a request is out while the lock is released for it; holding the lock
        // would stall writes and listeners for as long as the server takes.
        sending_ = true;
        lock.unlock();
        // A merge is sent as a PATCH and a plain value as a PUT. The `replace` handler turns bytes
        // that are not valid UTF-8 into replacement characters; the default handler would throw on
        // this thread.
        const std::string body =
            entry->merge
                ? treeMergeUpdateJson(*entry->merge).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                : entry->value.toJsonText();
        const TreeHttpAnswer answer =
            http_.request(entry->merge ? "PATCH" : "PUT", treeTarget(entry->path) + "?print=silent", &body);
        noteAnswer(answer);
        // The entry is not confirmed on a 401, so it goes out again after the back-off, by then
        // with the new token.
        if (answer.status == 401 && auth_.refresh) auth_.refresh();
        lock.lock();
        sending_ = false;
        // A refusal is a 4xx that sending again would not change, such as 400 or 403. It must be
        // dropped, or it would hold back every write behind it. 401, 408 and 429 can pass with a
        // new token or with time, so they are retried, as are 5xx answers and failed connections.
        const bool refused = answer.reached() && answer.status >= 400 && answer.status < 500 && answer.status != 401 &&
                             answer.status != 408 && answer.status != 429;
        if (answer.ok() || refused) {
            if (refused)
                log().error("tree: a write at {} was refused and is dropped: {}",
                            engine::quote(toSlashPath(entry->path)), serverError(answer));
            // Confirming, folding the write into `known` and refreshing happen under one hold of
            // the lock. In between, the write is neither laid over nor part of `known`, and a
            // listener refreshed then would jump back to the old value. After a refusal nothing is
            // folded in, so listeners do return to the server's value.
            outbox_.confirm(entry->id);
            if (answer.ok() && entry->merge) applyConfirmedMergeLocked(entry->path, *entry->merge);
            if (answer.ok() && !entry->merge) applyConfirmedLocked(entry->path, entry->value);
            refreshListenersLocked();
            wake_.notify_all();  // a stream may be waiting for this write
            backoff.reset();
            continue;
        }
        // Set after noteAnswer, so the delay also holds when the server answered with an error
        // that is to be retried.
        retryAt_ = Clock::now() + backoff.next();
    }
}

// --- listeners and their event streams -----------------------------------------------------

void NetworkedTreeConnection::applyConfirmedLocked(const TreePath& path, const TreeValue& value) {
    for (auto& [id, listener] : listeners_) {
        // Before the first value there is nothing to apply the change to; the server's first put
        // brings the whole node.
        if (!listener->heard) continue;
        const TreePath& watched = listener->query.path;
        TreeValue known = listener->known;
        if (isPrefix(watched, path))
            known.setAt(tail(path, watched.size()), value);
        else if (isPrefix(path, watched))
            known = value.at(tail(watched, path.size()));
        else
            continue;
        // A limited result left short of rows waits for the server's, which knows the row
        // that moves up.
        const auto limit = listener->query.limitToLast;
        // With a limit of 10 and 10 rows known, a write that removes one leaves 9, so the old 10
        // stay until the server's event. With only 6 known, the list was already complete and the
        // removal is applied at once.
        if (limit && listener->known.childCount() >= static_cast<std::size_t>(*limit) &&
            known.childCount() < static_cast<std::size_t>(*limit))
            continue;
        listener->known = std::move(known);
    }
}

void NetworkedTreeConnection::applyConfirmedMergeLocked(const TreePath& base, const TreeMergeUpdate& update) {
    // Joined over what each listener knows; the server's own event follows with what it made.
    for (auto& [id, listener] : listeners_) {
        if (!listener->heard) continue;
        const TreePath& watched = listener->query.path;
        TreeValue root;
        // The tree holds only what this listener knows, at its real path, because the merge's
        // paths are counted from the root.
        root.setAt(watched, listener->known);
        bool touched = false;
        for (auto& [at, joined] : resolveTreeMerge(base, update, [&root](const TreePath& p) { return root.at(p); })) {
            // Parts of the merge outside the watched node were joined with nothing here, so their
            // results mean nothing and are left out.
            if (!treePathsOverlap(at, watched)) continue;
            root.setAt(at, std::move(joined));
            touched = true;
        }
        if (!touched) continue;
        TreeValue known = root.at(watched);
        const auto limit = listener->query.limitToLast;
        if (limit && listener->known.childCount() >= static_cast<std::size_t>(*limit) &&
            known.childCount() < static_cast<std::size_t>(*limit))
            continue;
        listener->known = std::move(known);
    }
}

void NetworkedTreeConnection::refreshListenersLocked() {
    for (auto& [id, listener] : listeners_) refreshLocked(listener);
}

// Works out what the listener should show now, from `known` plus the unconfirmed writes, and
// queues it if it differs from the last result. Results are posted under the lock, so they are
// queued in the order in which they were worked out.
void NetworkedTreeConnection::refreshLocked(const std::shared_ptr<Listener>& listener) {
    if (!listener->heard || !listener->attached) return;
    const TreePath& watched = listener->query.path;
    TreeValue root;
    // The value is put back at its full path because evaluate() looks the query's path up from the
    // root.
    root.setAt(watched, overlaidLocked(watched, listener->known, watched));
    DataSnapshot result = listener->query.evaluate(root);
    // The server sends only the rows a limited query chose: when this client's write takes one
    // of them away, the row that moves up is known only once the server answers, so a result
    // short of rows waits for it instead of showing a list with a gap.
    const auto limit = listener->query.limitToLast;
    if (limit && listener->known.childCount() >= static_cast<std::size_t>(*limit) &&
        result.childCount() < static_cast<std::size_t>(*limit))
        return;
    if (listener->lastDelivered && *listener->lastDelivered == result) return;
    listener->lastDelivered = result;
    // The check of `attached` happens on the main thread when the call is due, so a listener
    // removed after its result was queued is not called with it.
    channel_->post([listener, result = std::move(result)] {
        if (listener->attached) listener->onValue(ValueEvent{std::nullopt, result});
    });
}

TreeConnection::ListenerId NetworkedTreeConnection::doAddValueListener(const TreeQueryParams& query,
                                                                       ValueCallback onValue) {
    // closing_ is tested under the lock because close() sets it before taking the same lock: a
    // listener either gets in before close() collects the threads to join, or is refused here.
    std::lock_guard lock(mutex_);
    if (closing_) {
        log().warning("tree: refused a listener at {}: the database is closed", engine::quote(toSlashPath(query.path)));
        return 0;
    }
    // Threads of listeners that ended are done by now, or nearly.
    std::erase_if(streamThreads_, [](auto& stream) {
        // `finished` is the last thing a stream thread sets, and it needs no lock afterwards, so
        // joining it while holding mutex_ cannot deadlock.
        if (!stream.first->finished) return false;
        stream.second.join();
        return true;
    });
    auto listener = std::make_shared<Listener>(nextListener_++, query, std::move(onValue));
    listeners_.emplace(listener->id, listener);
    streamThreads_.emplace_back(listener, std::thread([this, listener] {
                                    streamLoop(listener);
                                    listener->finished = true;
                                }));
    return listener->id;
}

// Does not wait for the stream thread, which notices `attached` and ends by itself; it is joined
// by a later doAddValueListener or by close(). An unknown id is ignored, so removing a listener
// twice does no harm.
void NetworkedTreeConnection::doRemoveListener(ListenerId id) {
    {
        std::lock_guard lock(mutex_);
        auto it = listeners_.find(id);
        if (it == listeners_.end()) return;
        it->second->attached = false;
        listeners_.erase(it);
    }
    wake_.notify_all();
}

// Runs on the listener's own thread and keeps one event stream open, reconnecting after a back-off
// until the listener is removed, the connection closes or the server refuses it for good.
void NetworkedTreeConnection::streamLoop(const std::shared_ptr<Listener>& listener) {
    ReconnectBackoff backoff;
    bool refreshedToken = false;
    const std::string target = treeQueryTarget(listener->query);
    auto going = [&] { return !closing_.load() && listener->attached.load(); };
    while (going()) {
        waitForOwnWrites(listener->query.path, going);
        // A fresh parser for each connection, so that half an event left by a broken stream is not
        // joined to the start of the next.
        ServerEventParser parser;
        listener->reopen = false;
        const TreeHttpAnswer answer = http_.stream(
            target,
            [&](std::string_view bytes) {
                for (const auto& event : parser.feed(bytes)) takeEvent(listener, event.name, event.data);
            },
            [&] { return going() && !listener->reopen.load(); },
            [&] {
                noteAnswer(TreeHttpAnswer{200, {}, {}, {}});
                backoff.reset();
            });
        if (!going()) break;
        // One new token is tried at once, without a back-off. A second 401 in a row falls through
        // to the refusal below and ends the listener; a stream that did open allows a refresh
        // again.
        if (answer.status == 401 && !refreshedToken && auth_.refresh) {
            refreshedToken = true;
            auth_.refresh();
            continue;
        }
        if (answer.status == 200) {
            refreshedToken = false;
        } else if (answer.reached() && answer.status < 500) {
            const std::string why = serverError(answer);
            log().warning("tree: the server refused a listener at {}: {}",
                          engine::quote(toSlashPath(listener->query.path)), why);
            channel_->post([listener, why] {
                if (listener->attached) listener->onValue(ValueEvent{why, {}});
            });
            listener->settled = true;
            break;
        } else {
            noteAnswer(answer);
            // Waiting to reconnect counts as settled, otherwise idle() would stay false for as
            // long as the server is away.
            listener->settled = true;
        }
        std::unique_lock lock(mutex_);
        // Only the end of the listener cuts the wait short; other wake-ups, such as those for
        // confirmed writes, leave the back-off running.
        wake_.wait_for(lock, backoff.next(), [&] { return !going(); });
    }
}

// A read, a count or a stream is answered with what the server has committed when it gets
// there. This client's writes near the path that are still on their way may be missing from
// that answer, and one confirmed before the answer arrives is no longer laid over it, so the
// player would not see their own write (a stream only for a moment). The request goes once
// they are confirmed; offline they wait on the disk and are laid over the answer, and no
// request waits for them long.
void NetworkedTreeConnection::waitForOwnWrites(const TreePath& path, const std::function<bool()>& going) {
    // Returning does not promise that the writes are confirmed: the wait also ends after two
    // seconds, offline or on closing. Callers therefore still lay the unconfirmed writes over the
    // answer or check for them again.
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(2),
                   [&] { return !going() || !reachable_.load() || !unconfirmedWriteNearLocked(path); });
}

void NetworkedTreeConnection::takeEvent(const std::shared_ptr<Listener>& held, const std::string& name,
                                        const std::string& data) {
    Listener& listener = *held;
    if (name == "keep-alive") return;
    if (name == "cancel" || name == "auth_revoked") {
        // The server ends the stream (it is going away, or the token ran out): open it again.
        if (name == "auth_revoked" && auth_.refresh) auth_.refresh();
        // The stream's keep-going check reads this flag and ends the request, and streamLoop then
        // connects again.
        listener.reopen = true;
        return;
    }
    if (name != "put" && name != "patch") return;
    const auto body = nlohmann::json::parse(data, nullptr, false);
    const auto at = eventPath(body);
    if (!at || !body.contains("data")) {
        log().warning("tree: an event the client cannot read on the listener at {} is passed over",
                      engine::quote(toSlashPath(listener.query.path)));
        return;
    }
    std::lock_guard lock(mutex_);
    if (name == "put") {
        auto value = TreeValue::fromJson(body["data"]);
        if (!value) return;
        // A put at the listener's own node, path "/", carries the whole value and is accepted at
        // any time; one further down needs that value to be there first.
        if (!listener.heard && !at->empty()) return;  // a change before the first value
        listener.known.setAt(*at, std::move(*value));
        listener.heard = true;
    } else {
        if (!listener.heard || !body["data"].is_object()) return;
        for (const auto& [key, json] : body["data"].items()) {
            // A patch's key may itself be a path: "/a" with {"b/c":1} sets a/b/c and leaves the
            // other children alone. A key or value that cannot be read is skipped and the rest
            // still applies.
            auto below = parseSlashPath(key);
            auto value = TreeValue::fromJson(json);
            if (!below || !value) continue;
            TreePath full = *at;
            full.insert(full.end(), below->begin(), below->end());
            listener.known.setAt(full, std::move(*value));
        }
    }
    refreshLocked(held);
    // Set after the result has been queued, so once idle() is true the listener's first value is
    // already on its way to the main thread.
    listener.settled = true;
}

// --- reads, counts and transactions --------------------------------------------------------

NetworkedTreeConnection::Read NetworkedTreeConnection::readFromServer(const std::string& target, bool withEtag) {
    Read read;
    const TreeHttpAnswer answer = http_.request(
        "GET", target, nullptr, withEtag ? std::vector<std::string>{"X-Tree-ETag: true"} : std::vector<std::string>{});
    noteAnswer(answer);
    if (!answer.ok()) {
        read.error = serverError(answer);
        return read;
    }
    std::string problem;
    read.value = TreeValue::parseJson(answer.body, &problem);
    if (!read.value) read.error = "the server's answer is not a tree value: " + problem;
    read.etag = answer.etag;
    return read;
}

void NetworkedTreeConnection::runOnRequestThread(std::function<void()> job) {
    // Counted before the job is queued, so idle() never misses one that has not started, and
    // counted down only after the job has posted its answer.
    ++requestsUnderWay_;
    requests_.post([this, job = std::move(job)] {
        if (!closing_) job();
        --requestsUnderWay_;
    });
}

void NetworkedTreeConnection::doGetValueOnce(const TreePath& path, ReadCallback done) {
    runOnRequestThread([this, path, done = std::move(done)] {
        waitForOwnWrites(path, [this] { return !closing_.load(); });
        Read read = readFromServer(treeTarget(path), false);
        ReadResult result;
        {
            std::lock_guard lock(mutex_);
            // Offline, a node this client wrote as a whole is still known.
            if (!read.value && coveredLocked(path)) read.value = TreeValue();
            if (read.value)
                result =
                    ReadResult{false, true, {}, DataSnapshot(keyOf(path), overlaidLocked(path, *read.value, path))};
            else
                result = ReadResult{true, false, read.error, {}};
        }
        if (result.faulted)
            log().warning("tree: a read at {} failed: {}", engine::quote(toSlashPath(path)), result.error);
        channel_->post([done, result = std::move(result)] { done(result); });
    });
}

// Answers on the calling thread, which is blocked for the wait and for the request. The value is
// made up as in doGetValueOnce, with unconfirmed writes included.
std::string NetworkedTreeConnection::dumpJson(const TreePath& path, std::string* error) {
    waitForOwnWrites(path, [this] { return !closing_.load(); });
    Read read = readFromServer(treeTarget(path), false);
    std::lock_guard lock(mutex_);
    if (!read.value && coveredLocked(path)) read.value = TreeValue();
    if (!read.value) {
        if (error) *error = read.error;
        return {};
    }
    return overlaidLocked(path, *read.value, path).toJsonText();
}

void NetworkedTreeConnection::doCountChildrenFrom(const TreePath& path, const std::string& orderByChild,
                                                  TreeValue startAt, CountCallback done) {
    runOnRequestThread([this, path, orderByChild, startAt = std::move(startAt), done = std::move(done)] {
        CountResult result;
        waitForOwnWrites(path, [this] { return !closing_.load(); });
        // Asked again after the wait, which may have timed out. The server's count query cannot
        // know of such writes, so only the slower way through the whole node gives the right
        // number.
        if (hasUnconfirmedWriteNear(path)) {
            // This client's own writes count at once: the node is read whole and counted here.
            Read read = readFromServer(treeTarget(path), false);
            std::lock_guard lock(mutex_);
            if (read.value) {
                std::size_t count = 0;
                const TreeValue node = overlaidLocked(path, *read.value, path);
                // The bound is inclusive: with startAt 10 and children holding 5, 10 and 12, the
                // count is 2.
                for (const auto& [key, child] : node.children())
                    if (compareTreeValuesForOrdering(child.child(orderByChild), startAt) >= 0) ++count;
                result.count = count;
            } else {
                result.error = read.error;
            }
        } else {
            // The server picks the matching children here, so counting those in its answer is
            // enough.
            Read read = readFromServer(treeCountTarget(path, orderByChild, startAt), false);
            if (read.value)
                result.count = read.value->childCount();
            else
                result.error = read.error;
        }
        channel_->post([done, result = std::move(result)] { done(result); });
    });
}

void NetworkedTreeConnection::doRunTransaction(const TreePath& path, TransactionFunction function,
                                               TransactionDone done) {
    // A weak pointer, so that a step queued for the main thread neither keeps the connection alive
    // nor runs on one that is gone.
    std::weak_ptr<TreeConnection> self = weak_from_this();
    runOnRequestThread([this, self, path, function = std::move(function), done = std::move(done)] {
        // Asks for the ETag as well, since the write at the end is made only if the node still has
        // that version.
        Read current = readFromServer(treeTarget(path), true);
        // The function is game code, so it runs on the main thread like every continuation.
        channel_->post([self, path, function, done, current = std::move(current)] {
            if (auto connection = std::static_pointer_cast<NetworkedTreeConnection>(self.lock()))
                connection->attemptTransaction(path, function, done, current, 1);
        });
    });
}

// One round of compare-and-set: runs the function on a copy of the value, then writes the result
// on a request thread on condition that the node is unchanged. It runs on the main thread, and
// `function` may be called once per attempt, so it should have no effect beyond changing its data.
void NetworkedTreeConnection::attemptTransaction(const TreePath& path, const TransactionFunction& function,
                                                 const TransactionDone& done, const Read& current, int attempt) {
    const std::string key = keyOf(path);
    // Also reached on a retry when the value sent with a 412 could not be read.
    if (!current.value) {
        log().warning("tree: a transaction at {} failed: {}", engine::quote(toSlashPath(path)), current.error);
        done(TransactionOutcome{false, current.error, {}});
        return;
    }
    MutableData data(key, *current.value);
    if (function(data) == TransactionStep::Abort) {
        // No error is given: the function chose to stop, and the caller gets the value it had
        // looked at.
        done(TransactionOutcome{false, std::nullopt, DataSnapshot(key, *current.value)});
        return;
    }
    if (auto refusal = writeRefusal(path, data.value())) {
        log().warning("tree: refused a transaction's value at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        done(TransactionOutcome{false, *refusal, DataSnapshot(key, *current.value)});
        return;
    }
    std::weak_ptr<TreeConnection> self = weak_from_this();
    runOnRequestThread([this, self, path, function, done, current, attempt, key, value = data.value()] {
        const std::string body = value.toJsonText();
        std::vector<std::string> headers;
        // The server gives every node a version, a missing one too; without it the write is
        // made only where nothing is.
        headers.push_back("If-Match: " + current.etag.value_or("\"\""));
        const TreeHttpAnswer answer = http_.request("PUT", treeTarget(path), &body, headers);
        noteAnswer(answer);
        if (answer.ok()) {
            {
                std::lock_guard lock(mutex_);
                // The listeners' new results are queued here, before `done` is posted below.
                applyConfirmedLocked(path, value);
                refreshListenersLocked();
            }
            channel_->post(
                [done, outcome = TransactionOutcome{true, std::nullopt, DataSnapshot(key, value)}] { done(outcome); });
            return;
        }
        // The node changed in the meantime. The answer carries its present value and version, so
        // the next attempt starts from them without another read.
        if (answer.status == 412) {
            Read next;
            next.value = TreeValue::parseJson(answer.body);
            next.etag = answer.etag;
            if (!next.value) next.error = "the server's answer is not a tree value";
            // Attempts are numbered from 1, so with a limit of 3 the third 412 ends the
            // transaction, after the function has run three times.
            if (attempt >= maxTransactionAttempts) {
                auto reason = fmt::format("the node kept changing; gave up after {} attempts", maxTransactionAttempts);
                log().error("tree: transaction at {} failed: {}", engine::quote(toSlashPath(path)), reason);
                channel_->post([done, reason, snapshot = DataSnapshot(key, next.value.value_or(TreeValue()))] {
                    done(TransactionOutcome{false, reason, snapshot});
                });
                return;
            }
            channel_->post([self, path, function, done, next = std::move(next), attempt] {
                if (auto connection = std::static_pointer_cast<NetworkedTreeConnection>(self.lock()))
                    connection->attemptTransaction(path, function, done, next, attempt + 1);
            });
            return;
        }
        // Any other failure is final, an unreachable server included: a transaction is not put in
        // the outbox, because its value depends on a version of the node that may be out of date
        // by the time it could be sent.
        const std::string why = serverError(answer);
        log().warning("tree: a transaction at {} failed: {}", engine::quote(toSlashPath(path)), why);
        channel_->post([done, why, snapshot = DataSnapshot(key, *current.value)] {
            done(TransactionOutcome{false, why, snapshot});
        });
    });
}

}  // namespace platform
