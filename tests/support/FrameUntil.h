#pragma once
// The one wait of the tests: frames until something has happened, bounded by a number of
// frames, never by the wall clock, so a slow machine takes longer but judges the same.

#include <chrono>
#include <functional>

namespace testsupport {

struct FrameBound {
    /// Frames to try before giving up: 600 is ten seconds of game time.
    int frames = 600;
    /// A pause between frames, for waits on a worker or timer thread; none for waits that
    /// only the frames themselves move on.
    std::chrono::milliseconds pause{0};
};

/// Runs `frame` until `done` holds; false when it still does not after `bound.frames` frames.
bool frameUntil(const std::function<bool()>& done, const std::function<void()>& frame, FrameBound bound = {});

}  // namespace testsupport
