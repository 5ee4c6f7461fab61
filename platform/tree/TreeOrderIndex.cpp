#include "platform/tree/TreeOrderIndex.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <vector>

#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeValueOrder.h"

namespace platform {

bool TreeOrderIndex::Before::operator()(const Entry& a, const Entry& b) const {
    int order = compareTreeValuesForOrdering(a.orderValue, b.orderValue);
    return order != 0 ? order < 0 : compareTreeKeys(a.key, b.key) < 0;
}

TreeOrderIndex::TreeOrderIndex(TreeQueryParams query) : query_(std::move(query)) {
    assert(query_.orderByChild && "an order index needs a query ordered by a child field");
}

TreeOrderIndex::Entry TreeOrderIndex::entryFor(const std::string& key, const TreeValue& child) const {
    return Entry{child.child(*query_.orderByChild), key};
}

void TreeOrderIndex::rebuild(const TreeValue& root) {
    // Sorting first lets every insertion go at the end, without a search of the set.
    std::vector<Entry> sorted;
    const auto& children = root.at(query_.path).children();
    sorted.reserve(children.size());
    for (const auto& [key, child] : children) sorted.push_back(entryFor(key, child));
    std::sort(sorted.begin(), sorted.end(), Before{});
    entries_.clear();
    for (auto& entry : sorted) entries_.emplace_hint(entries_.end(), std::move(entry));
}

void TreeOrderIndex::beforeWrite(const TreeValue& root, const TreePath& path) {
    if (!changesOneChild(path)) return;
    const std::string& key = path[query_.path.size()];
    const TreeValue& child = root.at(query_.path).child(key);
    if (!child.isNull()) entries_.erase(entryFor(key, child));
}

void TreeOrderIndex::afterWrite(const TreeValue& root, const TreePath& path) {
    if (!changesOneChild(path)) {
        rebuild(root);
        return;
    }
    const std::string& key = path[query_.path.size()];
    const TreeValue& child = root.at(query_.path).child(key);
    if (!child.isNull()) entries_.insert(entryFor(key, child));
}

std::size_t TreeOrderIndex::countFrom(const TreeValue& startAt) const {
    // The least integer key orders before every other key, so this finds the first child at
    // startAt whatever its key.
    const auto first = entries_.lower_bound(Entry{startAt, "-2147483648"});
    return static_cast<std::size_t>(std::distance(first, entries_.end()));
}

DataSnapshot TreeOrderIndex::result(const TreeValue& root) const {
    const TreeValue& node = root.at(query_.path);
    std::size_t keep = entries_.size();
    if (query_.limitToLast) keep = std::min(keep, static_cast<std::size_t>(std::max(*query_.limitToLast, 0)));
    auto first = entries_.end();
    for (std::size_t i = 0; i < keep; ++i) --first;

    TreeValue::Children chosen;
    std::vector<std::string> order;
    order.reserve(keep);
    for (auto it = first; it != entries_.end(); ++it) {
        chosen.emplace(it->key, node.child(it->key));
        order.push_back(it->key);
    }
    return DataSnapshot(query_.path.empty() ? std::string() : query_.path.back(), TreeValue::record(std::move(chosen)),
                        std::move(order));
}

}  // namespace platform
