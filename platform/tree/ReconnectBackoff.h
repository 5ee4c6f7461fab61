#pragma once
// How long to wait before trying a server again: doubling from a quarter second up to a
// cap, each wait drawn at random from its upper half, so that many games cut off at once
// do not all come back in the same instant.

#include <chrono>
#include <random>

namespace platform {

class ReconnectBackoff {
public:
    static constexpr std::chrono::milliseconds first{250};
    static constexpr std::chrono::milliseconds cap{10000};

    /// The wait before the next try; each call after a failure doubles the range.
    std::chrono::milliseconds next();
    /// The server answered: the next failure starts from the first wait again.
    void reset() { failures_ = 0; }

private:
    int failures_ = 0;
    std::minstd_rand random_{std::random_device{}()};
};

}  // namespace platform
