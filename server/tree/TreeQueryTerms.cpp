/*
 * Picks the children of one node that an ordered query asks for. evaluate gathers pointers to the
 * children, drops those outside the range, sorts the rest, cuts them to a count and copies the
 * survivors into a new record. The range is applied before the count, so a limit counts only
 * children within the bounds.
 */
#include "server/tree/TreeQueryTerms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/tree/TreeKey.h"
#include "platform/tree/TreeValueOrder.h"

namespace server::tree {

using platform::TreeValue;

namespace {

// Points into the node given to evaluate and copies nothing, so it is valid only while that node
// lives unchanged.
struct Candidate {
    const std::string* key;
    const TreeValue* orderValue;
    const TreeValue* value;
};

}  // namespace

TreeValue TreeQueryTerms::evaluate(const TreeValue& node) const {
    if (!isQuery()) return node;
    std::vector<Candidate> candidates;
    for (const auto& [key, value] : node.children()) {
        const TreeValue* orderValue = order == Order::Child ? &value.at(child) : &value;
        candidates.push_back({&key, orderValue, &value});
    }
    // Compares a candidate's ordering value with a bound: keys by the key order, the rest by
    // the value order.
    auto againstBound = [&](const Candidate& candidate, const TreeValue& bound) {
        if (order == Order::Key)
            return platform::compareTreeKeys(*candidate.key, bound.isText() ? bound.text() : bound.toText());
        return platform::compareTreeValuesForOrdering(*candidate.orderValue, bound);
    };
    std::erase_if(candidates, [&](const Candidate& candidate) {
        return (startAt && againstBound(candidate, *startAt) < 0) || (endAt && againstBound(candidate, *endAt) > 0);
    });
    // Key order needs no sort, since the candidates were gathered in that order.
    if (order != Order::Key)
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            // Children are already in key order, so a stable sort breaks ties by key.
            return platform::compareTreeValuesForOrdering(*a.orderValue, *b.orderValue) < 0;
        });
    if (limitToFirst && candidates.size() > static_cast<std::size_t>(*limitToFirst))
        candidates.resize(static_cast<std::size_t>(*limitToFirst));
    // With A, B, C, D, E in order and a limit of 2, this erases the first three and leaves D and
    // E.
    if (limitToLast && candidates.size() > static_cast<std::size_t>(*limitToLast))
        candidates.erase(candidates.begin(), candidates.end() - *limitToLast);
    TreeValue::Children chosen;
    for (const auto& candidate : candidates) chosen.emplace(*candidate.key, *candidate.value);
    return TreeValue::record(std::move(chosen));
}

}  // namespace server::tree
