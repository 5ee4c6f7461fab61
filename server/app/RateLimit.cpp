/*
 * A token bucket per key, refilled lazily from the time since its last use, so no timer is needed.
 */
#include "server/app/RateLimit.h"

#include <algorithm>

namespace server::app {

std::optional<double> RateLimit::take(const std::string& key, Clock::time_point now) {
    if (perSecond_ <= 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (now - lastSweep_ > std::chrono::seconds(10)) forgetFullBuckets(now);
    // A new key starts full. At 60 a minute the capacity is 10: ten calls at once pass, and the
    // eleventh is told 1 s.
    auto [at, added] = buckets_.try_emplace(key, Bucket{capacity_, now});
    Bucket& bucket = at->second;
    const double elapsed = std::chrono::duration<double>(now - bucket.at).count();
    bucket.tokens = std::min(capacity_, bucket.tokens + std::max(0.0, elapsed) * perSecond_);
    bucket.at = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return std::nullopt;
    }
    return (1 - bucket.tokens) / perSecond_;
}

// Needs mutex_ held. Dropping a full bucket loses nothing, since take() would recreate it just as
// full.
void RateLimit::forgetFullBuckets(Clock::time_point now) {
    lastSweep_ = now;
    std::erase_if(buckets_, [&](const auto& entry) {
        const double elapsed = std::chrono::duration<double>(now - entry.second.at).count();
        return entry.second.tokens + elapsed * perSecond_ >= capacity_;
    });
}

}  // namespace server::app
