/*
 * Counts rings under a mutex, so a ring that lands between count() and waitPast() is not slept
 * through: with seen 4 and count_ already 5, the wait returns at once.
 */
#include "engine/WorkSignal.h"

namespace engine {

WorkSignal& WorkSignal::shared() {
    static WorkSignal signal;
    return signal;
}

void WorkSignal::ring() {
    {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    rang_.notify_all();
}

std::uint64_t WorkSignal::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void WorkSignal::waitPast(std::uint64_t seen, std::chrono::microseconds timeout) {
    std::unique_lock lock(mutex_);
    rang_.wait_for(lock, timeout, [&] { return count_ != seen; });
}

}  // namespace engine
