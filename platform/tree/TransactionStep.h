#pragma once

namespace platform {

/// What a transaction function answers: store the value it left in the MutableData, or
/// leave the node as it is.
enum class TransactionStep { Abort, Success };

}  // namespace platform
