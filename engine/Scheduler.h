#pragma once
// The scheduler: the routines and repeating timed calls of every component. The engine
// owns one and tells it when in the frame to run what (after the updates: routines whose
// waits are over, then due timed calls; after drawing: end-of-frame routines). Both belong
// to their component: the engine ends them when the component's object is deactivated
// (routines) or destroyed (both), and a dead owner's work is dropped unrun.
//
// Main thread only. A routine or a call may start, stop or cancel work, its own too, while
// the scheduler runs it: slots are only marked while a pass runs and removed by compact().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class Component;
class Log;
struct LifeToken;
struct Time;

class Scheduler {
public:
    /// `time` and `log` are the engine's and must outlive the scheduler.
    Scheduler(const Time& time, Log& log);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- routines -----------------------------------------------------------------------
    /// Run `routine` at once up to its first wait. Refused with a log line when the owner's
    /// object is not live and active in the scene.
    void startRoutine(Component& owner, std::string name, Routine routine);
    /// Mark the owner's routines of that name (all of them when none) as ended; a routine
    /// that is running now ends at its next wait.
    void stopRoutines(const Component& owner, std::optional<std::string_view> name);
    bool isRoutineRunning(const Component& owner, std::string_view name) const;
    /// Frame step 5: resume the routines whose waits are over (not end-of-frame ones).
    void resumeDueRoutines() { resumeRoutines(false); }
    /// Frame step 6, after drawing: resume the routines that wait for the end of the frame.
    void resumeEndOfFrameRoutines() { resumeRoutines(true); }

    // --- repeating timed calls ----------------------------------------------------------
    /// Call `call` after `delay` seconds of scaled time, then every `period` seconds (once
    /// when `period` <= 0), until cancelled or its owner dies.
    void invokeRepeating(Component& owner, std::string name, std::function<void()> call, double delay, double period);
    void cancelInvokes(const Component& owner, std::optional<std::string_view> name);
    bool isInvoking(const Component& owner, std::string_view name) const;
    /// Frame step 5, after the routines: at most one call of each due timed call.
    void runDueCalls();

    // --- bookkeeping --------------------------------------------------------------------
    /// End every routine and timed call of `owner` (its object is being destroyed).
    void endOwner(const Component& owner);
    /// Free the frames of ended routines and drop cancelled calls; a no-op while a routine
    /// runs (its slot must stay put until it suspends).
    void compact();
    /// End everything at once (the engine is going away, before its objects do).
    void clear();

private:
    struct RoutineSlot {
        Component* owner;
        std::shared_ptr<LifeToken> ownerToken;
        std::string name;
        Routine routine;
        bool stopped = false;
        bool running = false;
        std::uint64_t waitFrame = 0;
    };
    struct TimedCall {
        Component* owner;
        std::shared_ptr<LifeToken> ownerToken;
        std::string name;
        std::function<void()> call;
        double next;
        double period;
        bool cancelled = false;
    };

    void resumeRoutines(bool endOfFrame);
    void stepRoutine(RoutineSlot& slot);

    const Time& time_;
    Log& log_;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    std::vector<std::unique_ptr<TimedCall>> timedCalls_;
    int routineDepth_ = 0;
};

}  // namespace engine
