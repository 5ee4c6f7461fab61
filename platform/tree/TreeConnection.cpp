/*
 * Checks requests on the tree before an implementation acts on them. A request that passes goes on
 * to its protected do* step with its arguments moved along; one that fails is logged and its
 * callback, if there is one, gets the reason through `deliver`. The checks work on the arguments
 * alone and never read the tree, so whatever depends on stored data is left to the do* steps. Raw
 * JSON takes the same way as an ordinary write once it is parsed.
 */
#include "platform/tree/TreeConnection.h"

#include <cassert>

#include <fmt/format.h>

#include "engine/Log.h"
#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeRefusal.h"

namespace platform {

namespace {

// One write replacing every player's data at once is never what the game means.
constexpr const char* rootRefusal = "the root cannot be written as a whole; write to a node below it";

}  // namespace

// The root is ruled out here because `treeRefusal` also serves reads and listeners.
std::optional<std::string> TreeConnection::writeRefusal(const TreePath& path, const TreeValue& value) {
    if (path.empty()) return std::string(rootRefusal);
    return treeRefusal(path, &value);
}

void TreeConnection::setValue(const TreePath& path, TreeValue value, WriteDone done) {
    if (auto refusal = writeRefusal(path, value)) {
        log_.warning("tree: refused a write at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        // The reason is copied into the task, which runs after this call and its locals are gone.
        // Since `deliver` never runs inline, `done` cannot re-enter the caller.
        if (done) deliver([done = std::move(done), error = *refusal] { done(error); });
        return;
    }
    doSetValue(path, std::move(value), std::move(done));
}

// Every change is checked before any is handed on, so one bad change refuses the whole update.
// Paths are judged in full: base a/b with change c/d is checked as a/b/c/d, so depth counts from
// the root.
void TreeConnection::mergeUpdate(const TreePath& base, TreeMergeUpdate update, WriteDone done) {
    std::optional<std::string> refusal;
    if (update.empty()) refusal = "an update names at least one node";
    for (const auto& change : update) {
        // Keeps the first reason found; a later change that passes would otherwise overwrite it
        // with nullopt.
        if (refusal) break;
        TreePath at = base;
        at.insert(at.end(), change.path.begin(), change.path.end());
        if (change.path.empty()) {
            refusal = "an update names the nodes below its base";
        } else if (change.rule == TreeMergeRule::SameAs) {
            // `from` is checked as it stands, without `base` in front, unlike the change's own
            // path.
            refusal = change.from.empty() ? std::optional<std::string>("a copy names the node it copies")
                                          : treeRefusal(change.from);
            // The value to be copied is not known here, so this judges the target's path only.
            if (!refusal) refusal = writeRefusal(at, TreeValue());
        } else {
            refusal = writeRefusal(at, change.value);
        }
    }
    if (refusal) {
        log_.warning("tree: refused an update at {}: {}", engine::quote(toSlashPath(base)), *refusal);
        if (done) deliver([done = std::move(done), error = *refusal] { done(error); });
        return;
    }
    doMergeUpdate(base, std::move(update), std::move(done));
}

void TreeConnection::setRawJson(const TreePath& path, std::string_view json) {
    std::string problem;
    auto value = TreeValue::parseJson(json, &problem);
    // There is no callback to tell, so the log line is the only sign of bad text.
    if (!value) {
        log_.warning("tree: refused a write at {}: {}", engine::quote(toSlashPath(path)), problem);
        return;
    }
    setValue(path, std::move(*value));
}

void TreeConnection::getValueOnce(const TreePath& path, ReadCallback done) {
    assert(done && "getValueOnce needs a continuation");
    // With NDEBUG the assert is gone, and a read without a continuation simply ends here.
    if (!done) return;
    if (auto refusal = treeRefusal(path)) {
        log_.warning("tree: refused a read at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        deliver([done = std::move(done), error = *refusal] { done(ReadResult{true, false, error, {}}); });
        return;
    }
    doGetValueOnce(path, std::move(done));
}

// A refused listener still gets one event carrying the error, and its id is 0.
TreeConnection::ListenerId TreeConnection::addValueListener(const TreeQueryParams& query, ValueCallback onValue) {
    assert(onValue && "addValueListener needs a handler");
    if (!onValue) return 0;
    auto refusal = treeRefusal(query.path);
    if (!refusal && query.orderByChild && !isValidTreeKey(*query.orderByChild))
        refusal =
            fmt::format("the ordering key \"{}\" may not name a node", toSlashPath(TreePath{*query.orderByChild}));
    // An unset limit passes; 0 and -1 are refused, 1 is accepted.
    if (!refusal && query.limitToLast && *query.limitToLast < 1)
        refusal = fmt::format("limitToLast({}) needs a count of at least one", *query.limitToLast);
    if (refusal) {
        log_.warning("tree: refused a listener at {}: {}", engine::quote(toSlashPath(query.path)), *refusal);
        deliver([onValue = std::move(onValue), error = *refusal] { onValue(ValueEvent{error, {}}); });
        return 0;
    }
    return doAddValueListener(query, std::move(onValue));
}

void TreeConnection::countChildrenFrom(const TreePath& path, const std::string& orderByChild, TreeValue startAt,
                                       CountCallback done) {
    assert(done && "countChildrenFrom needs a continuation");
    if (!done) return;
    auto refusal = treeRefusal(path);
    if (!refusal && !isValidTreeKey(orderByChild))
        refusal = fmt::format("the ordering key \"{}\" may not name a node", toSlashPath(TreePath{orderByChild}));
    if (!refusal) refusal = startAt.problemForStoring();
    if (refusal) {
        log_.warning("tree: refused a count at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        // The count is nullopt, not 0, so a refusal cannot be taken for an empty result.
        deliver([done = std::move(done), error = *refusal] { done(CountResult{std::nullopt, error}); });
        return;
    }
    doCountChildrenFrom(path, orderByChild, std::move(startAt), std::move(done));
}

void TreeConnection::removeListener(ListenerId id) {
    // Lets a caller hand back the id of a refused listener without testing it.
    if (id != 0) doRemoveListener(id);
}

void TreeConnection::runTransaction(const TreePath& path, TransactionFunction function, TransactionDone done) {
    assert(function && "runTransaction needs a transaction function");
    if (!function) return;
    // From here on `done` can be called without a test, unlike the `done` of a write, which may
    // reach its do* step empty.
    if (!done) done = [](const TransactionOutcome&) {};
    // No value exists until `function` has run, so only the path can be checked now.
    auto refusal = path.empty() ? std::optional<std::string>(rootRefusal) : treeRefusal(path);
    if (refusal) {
        log_.warning("tree: refused a transaction at {}: {}", engine::quote(toSlashPath(path)), *refusal);
        deliver([done = std::move(done), error = *refusal] { done(TransactionOutcome{false, error, {}}); });
        return;
    }
    doRunTransaction(path, std::move(function), std::move(done));
}

}  // namespace platform
