#pragma once
#include <string>

namespace platform {

/// The answer to a graph request: JSON text, or an error text.
struct FacebookGraphResult {
    /// "" unless the request failed.
    std::string error;
    std::string rawResult;
};

}  // namespace platform
