/*
 * Draws numbers from one 64-bit Mersenne Twister, seeded by the caller or else from
 * std::random_device.
 */
#include "engine/Random.h"

namespace engine {

Random::Random(std::optional<std::uint64_t> seed) : generator_(seed ? *seed : std::random_device{}()) {}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both ends, hence max - 1: range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, max - 1)(generator_);
}

float Random::range(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(generator_);
}

}  // namespace engine
