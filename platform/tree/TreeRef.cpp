/*
 * Passes reads, writes and transactions to the shared connection with the path held here; the
 * reference keeps no tree data.
 */
#include "platform/tree/TreeRef.h"

#include <cassert>

namespace platform {

// With asserts compiled out, a missing connection makes the callers skip the operation, and their
// `done` never runs.
bool TreeRef::usable() const {
    assert(connection_ && "this reference was never taken from a database; start from TreeDatabase::root()");
    return connection_ != nullptr;
}

// The key is not split: "a/b" below {"Player"} gives a path of two keys, not three.
TreeRef TreeRef::child(std::string_view key) const {
    TreePath path = path_;
    path.emplace_back(key);
    return TreeRef(connection_, std::move(path));
}

void TreeRef::setValue(TreeValue value, TreeConnection::WriteDone done) const {
    if (usable()) connection_->setValue(path_, std::move(value), std::move(done));
}

void TreeRef::mergeUpdate(TreeMergeUpdate update, TreeConnection::WriteDone done) const {
    if (usable()) connection_->mergeUpdate(path_, std::move(update), std::move(done));
}

void TreeRef::setRawJson(std::string_view json) const {
    if (usable()) connection_->setRawJson(path_, json);
}

void TreeRef::getValueOnce(TreeConnection::ReadCallback done) const {
    if (usable()) connection_->getValueOnce(path_, std::move(done));
}

// Needs no usable() check, since it only builds the query; the nullopt leaves it without a limit.
TreeQuery TreeRef::orderByChild(std::string key) const {
    return TreeQuery(connection_, TreeQueryParams{path_, std::move(key), std::nullopt});
}

void TreeRef::runTransaction(TreeConnection::TransactionFunction function, TreeConnection::TransactionDone done) const {
    if (usable()) connection_->runTransaction(path_, std::move(function), std::move(done));
}

}  // namespace platform
