#pragma once
// The node's value as handed to a transaction function, which may replace it.

#include <string>

#include "platform/tree/TreeValue.h"

namespace platform {

class MutableData {
public:
    MutableData(std::string key, TreeValue value) : key_(std::move(key)), value_(std::move(value)) {}

    /// The node's key; empty for the root.
    const std::string& key() const { return key_; }
    /// The current value (null when the node does not exist).
    const TreeValue& value() const { return value_; }
    /// The value to store if the function answers success.
    void setValue(TreeValue value) { value_ = std::move(value); }

private:
    std::string key_;
    TreeValue value_;
};

}  // namespace platform
