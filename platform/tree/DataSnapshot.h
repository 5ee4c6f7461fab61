#pragma once
// What a read or a listener hands the game: a node's key and value at one moment. A
// snapshot of a query holds only the children the query chose, in the query's order.
// Cheap to copy (the value's records are shared); safe to keep on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tree/TreeValue.h"

namespace platform {

class DataSnapshot {
public:
    /// A snapshot without key or value.
    DataSnapshot() = default;
    /// A node's snapshot; its children come in key order.
    DataSnapshot(std::string key, TreeValue value);
    /// A query's snapshot: `value` holds the chosen children, `childOrder` their keys in the
    /// order the query put them.
    DataSnapshot(std::string key, TreeValue value, std::vector<std::string> childOrder);

    /// The node's own key; empty for the root.
    const std::string& key() const { return key_; }
    bool exists() const { return !value_.isNull(); }
    const TreeValue& value() const { return value_; }
    /// The children, in key order, or in the query's order for a query's snapshot.
    std::vector<DataSnapshot> children() const;
    std::size_t childCount() const { return value_.childCount(); }
    /// A missing child reads as a snapshot without value.
    DataSnapshot child(std::string_view key) const;
    bool hasChild(std::string_view key) const { return !value_.child(key).isNull(); }

    /// The value as a 32-bit integer: wider integers when they fit, and texts that are
    /// decimal integers; nullopt otherwise.
    std::optional<std::int32_t> asInt32() const { return value_.toInt32(); }
    /// The value as text (numbers in decimal; "" when there is none).
    std::string asText() const { return value_.toText(); }

    friend bool operator==(const DataSnapshot&, const DataSnapshot&) = default;

private:
    std::string key_;
    TreeValue value_;
    std::vector<std::string> childOrder_;  // empty: key order
};

}  // namespace platform
