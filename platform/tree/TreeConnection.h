#pragma once
// The seam between the game's view of the tree (TreeRef, TreeQuery, TreeListener) and an
// implementation of the client: the embedded store here, a networked client later. Every
// request passes through the public functions of this class, which refuse paths and values
// the tree may not hold (with a log line) before the implementation sees them; an
// implementation supplies the protected do* steps and the delivery to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/tree/CountResult.h"
#include "platform/tree/MutableData.h"
#include "platform/tree/ReadResult.h"
#include "platform/tree/TransactionOutcome.h"
#include "platform/tree/TransactionStep.h"
#include "platform/tree/TreeMerge.h"
#include "platform/tree/TreePath.h"
#include "platform/tree/TreeQueryParams.h"
#include "platform/tree/TreeValue.h"
#include "platform/tree/ValueEvent.h"

namespace engine {
class Log;
}

namespace platform {

class TreeConnection : public std::enable_shared_from_this<TreeConnection> {
public:
    using ReadCallback = std::function<void(const ReadResult&)>;
    using ValueCallback = std::function<void(const ValueEvent&)>;
    using CountCallback = std::function<void(const CountResult&)>;
    using TransactionFunction = std::function<TransactionStep(MutableData&)>;
    using TransactionDone = std::function<void(const TransactionOutcome&)>;
    /// How a write ended: nullopt once it is kept durably (on disk, or with the server), the
    /// reason when it was refused or could not be kept.
    using WriteDone = std::function<void(const std::optional<std::string>& error)>;
    /// 0 names no listener (a refused one).
    using ListenerId = std::uint64_t;

    /// A transaction whose node keeps changing under it gives up after this many calls of
    /// its function.
    static constexpr int maxTransactionAttempts = 25;

    virtual ~TreeConnection() = default;
    TreeConnection(const TreeConnection&) = delete;
    TreeConnection& operator=(const TreeConnection&) = delete;

    /// Why a write of this value at this path would be refused (a key the tree may not hold,
    /// too deep, too large, the root as a whole), or nullopt when it may go ahead. Any thread.
    static std::optional<std::string> writeRefusal(const TreePath& path, const TreeValue& value);

    /// Replaces the node's value (null removes it). Returns at once; `done`, if given, runs on
    /// the main thread once the write is durable or was refused. A refusal is also logged.
    void setValue(const TreePath& path, TreeValue value, WriteDone done = {});
    /// Changes the nodes of `update` below `base` in one step, joining each with what it holds
    /// by its rule (see TreeMerge.h): repeated or late, it leaves the same tree. Returns at
    /// once; `done` as for setValue. A refused path or value changes nothing and is logged.
    void mergeUpdate(const TreePath& base, TreeMergeUpdate update, WriteDone done = {});
    /// The same with JSON text; text that is not JSON is logged and changes nothing.
    void setRawJson(const TreePath& path, std::string_view json);
    /// Reads the node; `done` runs on the main thread.
    void getValueOnce(const TreePath& path, ReadCallback done);
    /// Calls `onValue` on the main thread now and after every change of the query's result.
    ListenerId addValueListener(const TreeQueryParams& query, ValueCallback onValue);
    /// Counts the children of the node at `path` whose field `orderByChild` comes at or after
    /// `startAt` in the tree's ordering (a player's rank is one more than the count of scores
    /// above theirs); `done` runs on the main thread. It sees this client's own writes.
    void countChildrenFrom(const TreePath& path, const std::string& orderByChild, TreeValue startAt,
                           CountCallback done);
    /// No call of that listener follows, not even one already on its way. Main thread.
    void removeListener(ListenerId id);
    /// Runs `function` on the main thread with the node's value, again when the node
    /// changed before the result could be stored; `done` runs on the main thread.
    void runTransaction(const TreePath& path, TransactionFunction function, TransactionDone done);

protected:
    /// The log outlives the connection.
    explicit TreeConnection(engine::Log& log) : log_(log) {}

    engine::Log& log() const { return log_; }

    /// `done` may be empty; when set it must run on the main thread only once the write is
    /// durable.
    virtual void doSetValue(const TreePath& path, TreeValue value, WriteDone done) = 0;
    /// `update` holds at least one change; `done` as for doSetValue.
    virtual void doMergeUpdate(const TreePath& base, TreeMergeUpdate update, WriteDone done) = 0;
    virtual void doGetValueOnce(const TreePath& path, ReadCallback done) = 0;
    virtual ListenerId doAddValueListener(const TreeQueryParams& query, ValueCallback onValue) = 0;
    virtual void doRemoveListener(ListenerId id) = 0;
    virtual void doCountChildrenFrom(const TreePath& path, const std::string& orderByChild, TreeValue startAt,
                                     CountCallback done) = 0;
    /// The function's results must pass writeRefusal before they are stored.
    virtual void doRunTransaction(const TreePath& path, TransactionFunction function, TransactionDone done) = 0;
    /// Runs the task on the main thread (at the start of a coming frame), never inline.
    virtual void deliver(std::function<void()> task) = 0;

private:
    engine::Log& log_;
};

}  // namespace platform
