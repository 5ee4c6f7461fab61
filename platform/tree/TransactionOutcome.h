#pragma once
// How a transaction ended. `error` is set when it could not be applied (a refused key,
// too many conflicting changes, a closed database); an aborted transaction has neither
// `committed` nor an error.

#include <optional>
#include <string>

#include "platform/tree/DataSnapshot.h"

namespace platform {

struct TransactionOutcome {
    bool committed = false;
    std::optional<std::string> error;
    DataSnapshot snapshot;  // the node after the transaction: the stored or the unchanged value
};

}  // namespace platform
