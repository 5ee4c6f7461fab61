/*
 * Derives each reconnect wait from the count of failures since the last reset.
 */
#include "platform/tree/ReconnectBackoff.h"

#include <algorithm>

namespace platform {

std::chrono::milliseconds ReconnectBackoff::next() {
    // Five earlier failures give 8000 ms; six give 16000, cut to 10000.
    const auto ceiling = std::min(cap.count(), first.count() << std::min(failures_, 10));
    ++failures_;
    std::uniform_int_distribution<long> draw(ceiling / 2, ceiling);
    return std::chrono::milliseconds(draw(random_));
}

}  // namespace platform
