#pragma once
#include <cstddef>
#include <string>

namespace platform {

/// `bytes` random bytes from the system's generator, as lower-case hex. Any thread.
std::string randomHex(std::size_t bytes);

}  // namespace platform
