/*
 * Builds snapshots of children on demand from the stored value, following childOrder_ when there
 * is one and the value's own order otherwise.
 */
#include "platform/tree/DataSnapshot.h"

namespace platform {

DataSnapshot::DataSnapshot(std::string key, TreeValue value) : key_(std::move(key)), value_(std::move(value)) {}

DataSnapshot::DataSnapshot(std::string key, TreeValue value, std::vector<std::string> childOrder)
    : key_(std::move(key)), value_(std::move(value)), childOrder_(std::move(childOrder)) {}

std::vector<DataSnapshot> DataSnapshot::children() const {
    std::vector<DataSnapshot> result;
    result.reserve(value_.childCount());
    if (childOrder_.empty()) {
        for (const auto& [key, value] : value_.children()) result.emplace_back(key, value);
    } else {
        // A listed key that the value lacks still yields an entry, one without value.
        for (const auto& key : childOrder_) result.emplace_back(key, value_.child(key));
    }
    return result;
}

DataSnapshot DataSnapshot::child(std::string_view key) const {
    // The query's order is not passed on: it ranks this node's children, not theirs.
    return DataSnapshot(std::string(key), value_.child(key));
}

}  // namespace platform
