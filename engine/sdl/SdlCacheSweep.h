#pragma once
// The renderer's texture caches age out their entries the same way: every kSweepEvery frames,
// entries unused for `keepFrames` go; a crowded cache (a window being resized makes new sizes
// every frame) keeps only what the last frame used.

#include <cstddef>
#include <cstdint>

namespace engine {

inline constexpr std::uint64_t kSweepEvery = 60;

/// Advance `frame` and drop the entries (each with a `lastUsed` frame) that have aged out or
/// that `stale` names; `release` frees an entry's texture before it is erased.
template <class Map, class Stale, class Release>
void sweepCache(Map& entries, std::uint64_t& frame, std::uint64_t keepFrames, std::size_t mostEntries, Stale stale,
                Release release) {
    ++frame;
    const bool crowded = entries.size() > mostEntries;
    if (!crowded && frame % kSweepEvery != 0) return;
    const std::uint64_t keep = crowded ? 1 : keepFrames;
    for (auto it = entries.begin(); it != entries.end();) {
        if (stale(it->second) || frame - it->second.lastUsed > keep) {
            release(it->second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
