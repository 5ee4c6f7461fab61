/*
 * Runs frames until a condition holds, checking before each and once after the last, so zero
 * frames still checks once.
 */
#include "support/FrameUntil.h"

#include <thread>

namespace testsupport {

bool frameUntil(const std::function<bool()>& done, const std::function<void()>& frame, FrameBound bound) {
    for (int i = 0; i < bound.frames; ++i) {
        if (done()) return true;
        frame();
        if (bound.pause.count() > 0) std::this_thread::sleep_for(bound.pause);
    }
    return done();
}

}  // namespace testsupport
