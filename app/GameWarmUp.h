#pragma once
// What the first board of a run would otherwise make while the player waits, made on a thread
// of its own while the game starts and the menu shows: the menu's and the game scene's painted
// pictures (the menu's first, so the start's own build of the menu mostly finds them made), the
// decode pool's threads, and the heap the board's decoded pictures take (faulted in once and
// kept, see engine/MallocSettings.h). It works in small pieces, so a run that ends at once
// waits at most for the piece at hand. Nothing it makes changes what the game does: without
// it the first board makes the same things itself.

#include <atomic>
#include <thread>

namespace app {

class GameWarmUp {
public:
    GameWarmUp() = default;
    /// Stops after the piece at hand and waits for it.
    ~GameWarmUp();
    GameWarmUp(const GameWarmUp&) = delete;
    GameWarmUp& operator=(const GameWarmUp&) = delete;

    /// Begin, once; later calls do nothing. Main thread, after malloc's settings.
    void start();
    /// Whether every piece is made (tests).
    bool done() const { return done_; }

private:
    void run();

    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace app
