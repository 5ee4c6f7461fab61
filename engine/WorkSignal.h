#pragma once
// Rung by a service thread whenever it finishes a piece of work, so that a frame that waits
// for the services to go idle wakes at once instead of sleeping and looking again.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine {

class WorkSignal {
public:
    /// The process's signal, which every service thread rings.
    static WorkSignal& shared();

    /// Some work has finished. Any thread.
    void ring();
    /// How many times it has rung; pass it to waitPast. Any thread.
    std::uint64_t count() const;
    /// Wait until it rings after `seen` (the count read before looking at the services), or
    /// until `timeout` for services that do not ring it. Any thread.
    void waitPast(std::uint64_t seen, std::chrono::microseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable rang_;
    std::uint64_t count_ = 0;
};

}  // namespace engine
