/*
 * Hands a query's parameters to its connection, which does the reading and the counting; narrowing
 * a query yields a new one and leaves the old one unchanged. Asserts stop misuse in debug builds,
 * and the tests after them turn the same calls into no-ops where asserts are compiled out.
 */
#include "platform/tree/TreeQuery.h"

#include <cassert>

namespace platform {

TreeQuery TreeQuery::limitToLast(int count) const {
    assert(count >= 1 && "limitToLast needs a count of at least one");
    TreeQueryParams limited = params_;
    limited.limitToLast = count;
    return TreeQuery(connection_, std::move(limited));
}

TreeListener TreeQuery::addValueListener(TreeConnection::ValueCallback onValue) const {
    assert(connection_ && "this query was not made from a database reference");
    if (!connection_) return {};
    auto id = connection_->addValueListener(params_, std::move(onValue));
    return TreeListener(connection_, id);
}

void TreeQuery::countFrom(TreeValue startAt, TreeConnection::CountCallback done) const {
    assert(connection_ && "this query was not made from a database reference");
    assert(params_.orderByChild && "countFrom needs a query ordered by a child field");
    // `done` is not called on this path, so a caller must not wait for it.
    if (!connection_ || !params_.orderByChild) return;
    connection_->countChildrenFrom(params_.path, *params_.orderByChild, std::move(startAt), std::move(done));
}

}  // namespace platform
