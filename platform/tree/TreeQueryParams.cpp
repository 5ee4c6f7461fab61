/*
 * Works out a query's result from a tree held in memory. A plain query returns the node as it
 * stands; an ordered or limited one lists the children, cuts the list to its last entries, sorts
 * what is left if a field was given, and returns a record of those children together with their
 * order.
 */
#include "platform/tree/TreeQueryParams.h"

#include <algorithm>
#include <cassert>

#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeValueOrder.h"

namespace platform {

namespace {

// Points into the tree being evaluated, so sorting moves three pointers and copies no values.
struct Candidate {
    const TreeValue* orderValue;
    const std::string* key;
    const TreeValue* value;
};

}  // namespace

DataSnapshot TreeQueryParams::evaluate(const TreeValue& root) const {
    const TreeValue& node = root.at(path);
    std::string key = path.empty() ? std::string() : path.back();
    if (!orderByChild && !limitToLast) return DataSnapshot(std::move(key), node);

    static const TreeValue none;
    std::vector<Candidate> candidates;
    candidates.reserve(node.childCount());
    for (const auto& [childKey, childValue] : node.children())
        candidates.push_back({orderByChild ? &childValue.child(*orderByChild) : &none, &childKey, &childValue});

    auto before = [](const Candidate& a, const Candidate& b) {
        int order = compareTreeValuesForOrdering(*a.orderValue, *b.orderValue);
        return order != 0 ? order < 0 : compareTreeKeys(*a.key, *b.key) < 0;
    };
    assert((!limitToLast || *limitToLast > 0) && "limitToLast needs a count of at least one");
    std::size_t keep = limitToLast ? static_cast<std::size_t>(std::max(*limitToLast, 0)) : candidates.size();
    if (keep < candidates.size()) {
        // Only the last `keep` are wanted: select them, then sort just those.
        auto firstKept = candidates.end() - static_cast<std::ptrdiff_t>(keep);
        // With 5 candidates and a limit of 2, `firstKept` is index 3: the two greatest land at 3
        // and 4, and the first three are erased. Without an ordering field the children already
        // stand in key order, so the cut alone is enough.
        if (orderByChild) std::nth_element(candidates.begin(), firstKept, candidates.end(), before);
        candidates.erase(candidates.begin(), firstKept);
    }
    if (orderByChild) std::sort(candidates.begin(), candidates.end(), before);

    TreeValue::Children chosen;
    std::vector<std::string> order;
    order.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        chosen.emplace(*candidate.key, *candidate.value);
        order.push_back(*candidate.key);
    }
    // The record holds its children by key, so the order by field has to travel beside it.
    return DataSnapshot(std::move(key), TreeValue::record(std::move(chosen)), std::move(order));
}

}  // namespace platform
