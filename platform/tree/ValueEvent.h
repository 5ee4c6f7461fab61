#pragma once
// One call of a value listener: either a database error with its message, or a snapshot
// of the query's current result.

#include <optional>
#include <string>

#include "platform/tree/DataSnapshot.h"

namespace platform {

struct ValueEvent {
    std::optional<std::string> error;
    DataSnapshot snapshot;
};

}  // namespace platform
