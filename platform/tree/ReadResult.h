#pragma once
// The outcome of a one-time read. The game tests `faulted` first, then `completed`, and
// only then takes the snapshot.

#include <string>

#include "platform/tree/DataSnapshot.h"

namespace platform {

struct ReadResult {
    bool faulted = false;
    bool completed = false;
    std::string error;  // why it faulted
    DataSnapshot snapshot;
};

}  // namespace platform
