/*
 * Keeps a sorted set of field value and key pairs for one node's children and answers queries from
 * its upper end. The set stays true only if each overlapping write is bracketed: beforeWrite
 * removes the entry built from the old tree, and afterWrite inserts the one built from the new
 * tree or rebuilds everything.
 */
#include "platform/tree/TreeOrderIndex.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeValueOrder.h"

namespace platform {

bool TreeOrderIndex::Before::operator()(const Entry& a, const Entry& b) const {
    int order = compareTreeValuesForOrdering(a.orderValue, b.orderValue);
    // The key breaks ties; without it the set would drop a second child with an equal value.
    return order != 0 ? order < 0 : compareTreeKeys(a.key, b.key) < 0;
}

TreeOrderIndex::TreeOrderIndex(TreePath path, std::string orderByChild)
    : path_(std::move(path)), orderByChild_(std::move(orderByChild)) {}

TreeOrderIndex::Entry TreeOrderIndex::entryFor(const std::string& key, const TreeValue& child) const {
    return Entry{child.child(orderByChild_), key};
}

void TreeOrderIndex::rebuild(const TreeValue& root) {
    // Sorting first lets every insertion go at the end, without a search of the set.
    std::vector<Entry> sorted;
    const auto& children = root.at(path_).children();
    sorted.reserve(children.size());
    for (const auto& [key, child] : children) sorted.push_back(entryFor(key, child));
    std::sort(sorted.begin(), sorted.end(), Before{});
    entries_.clear();
    for (auto& entry : sorted) entries_.emplace_hint(entries_.end(), std::move(entry));
}

void TreeOrderIndex::beforeWrite(const TreeValue& root, const TreePath& path) {
    if (!changesOneChild(path)) return;
    // The first key below the node: with the index at /a, a write at /a/b/c touches child b.
    const std::string& key = path[path_.size()];
    const TreeValue& child = root.at(path_).child(key);
    // The entry is found by its old value, which is gone from the tree once the write is made.
    if (!child.isNull()) entries_.erase(entryFor(key, child));
}

void TreeOrderIndex::afterWrite(const TreeValue& root, const TreePath& path) {
    if (!changesOneChild(path)) {
        rebuild(root);
        return;
    }
    const std::string& key = path[path_.size()];
    const TreeValue& child = root.at(path_).child(key);
    // A child that is null now was removed by the write and gets no entry.
    if (!child.isNull()) entries_.insert(entryFor(key, child));
}

std::size_t TreeOrderIndex::countFrom(const TreeValue& startAt) const {
    // The least integer key orders before every other key, so this finds the first child at
    // startAt whatever its key.
    const auto first = entries_.lower_bound(Entry{startAt, "-2147483648"});
    // Walks the set's entries one by one, so the cost grows with the count.
    return static_cast<std::size_t>(std::distance(first, entries_.end()));
}

DataSnapshot TreeOrderIndex::result(const TreeValue& root, std::optional<int> limitToLast) const {
    const TreeValue& node = root.at(path_);
    std::size_t keep = entries_.size();
    // A negative limit counts as 0 and one past the size keeps all; with 8 entries and a limit of
    // 5, the walk back skips the first 3.
    if (limitToLast) keep = std::min(keep, static_cast<std::size_t>(std::max(*limitToLast, 0)));
    auto first = entries_.end();
    for (std::size_t i = 0; i < keep; ++i) --first;

    TreeValue::Children chosen;
    std::vector<std::string> order;
    order.reserve(keep);
    for (auto it = first; it != entries_.end(); ++it) {
        chosen.emplace(it->key, node.child(it->key));
        order.push_back(it->key);
    }
    return DataSnapshot(path_.empty() ? std::string() : path_.back(), TreeValue::record(std::move(chosen)),
                        std::move(order));
}

}  // namespace platform
