#include "engine/Scheduler.h"

// Index
//   routines: start, stop, step
//   routines: the frame passes
//   repeating timed calls
//   bookkeeping

#include <algorithm>
#include <exception>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

Scheduler::Scheduler(const Time& time, Log& log) : time_(time), log_(log) {}

Scheduler::~Scheduler() = default;

// ---------------------------------------------------------------- routines: start, stop, step

void Scheduler::startRoutine(Component& owner, std::string name, Routine routine) {
    if (!routine.valid()) return;
    const GameObject& object = owner.gameObject();
    if (!object.isLive() || !object.activeInScene()) {
        log_.warning("routine '{}' not started: '{}' is not active in the scene", name, object.name());
        return;
    }
    auto slot =
        std::make_unique<RoutineSlot>(RoutineSlot{&owner, owner.lifeToken(), std::move(name), std::move(routine)});
    RoutineSlot& ref = *slot;
    routines_.push_back(std::move(slot));
    stepRoutine(ref);
}

void Scheduler::stopRoutines(const Component& owner, std::optional<std::string_view> name) {
    for (auto& slot : routines_) {
        if (slot->owner == &owner && (!name || slot->name == *name)) slot->stopped = true;
    }
}

bool Scheduler::isRoutineRunning(const Component& owner, std::string_view name) const {
    return std::any_of(routines_.begin(), routines_.end(),
                       [&](const auto& slot) { return slot->owner == &owner && !slot->stopped && slot->name == name; });
}

void Scheduler::stepRoutine(RoutineSlot& slot) {
    auto handle = slot.routine.handle();
    slot.running = true;
    ++routineDepth_;
    handle.resume();
    --routineDepth_;
    slot.running = false;
    auto& promise = handle.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            log_.error("routine '{}' threw: {}", slot.name, e.what());
        } catch (...) {
            log_.error("routine '{}' threw an unknown exception", slot.name);
        }
        slot.stopped = true;
        return;
    }
    if (handle.done()) {
        slot.stopped = true;
        return;
    }
    slot.waitFrame = time_.frameCount;
    if (promise.wait.kind == RoutineWait::Kind::Seconds) promise.wait.until = time_.time + promise.wait.seconds;
}

// ---------------------------------------------------------------- routines: the frame passes

void Scheduler::resumeRoutines(bool endOfFrame) {
    // Routines started during this pass ran to their first wait already: not again now.
    // The wait test stays in this loop: it runs for every routine in every frame.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineSlot* slot = routines_[i].get();
        if (slot->stopped || slot->running) continue;
        if (!slot->ownerToken->alive) {
            slot->stopped = true;
            continue;
        }
        RoutineWait& wait = slot->routine.handle().promise().wait;
        bool ready = false;
        if (endOfFrame) {
            ready = wait.kind == RoutineWait::Kind::EndOfFrame;
        } else if (slot->waitFrame < time_.frameCount) {  // a wait begun this frame holds until the next
            switch (wait.kind) {
                case RoutineWait::Kind::None:
                case RoutineWait::Kind::NextFrame:
                    ready = true;
                    break;
                case RoutineWait::Kind::Seconds:
                    ready = time_.time >= wait.until - 1e-9;
                    break;
                case RoutineWait::Kind::Until:
                    try {
                        ready = !wait.done || wait.done();
                    } catch (const std::exception& e) {
                        // A wait that cannot be answered would be asked again every frame: end it.
                        log_.error("the wait of routine '{}' threw: {}; the routine ends", slot->name, e.what());
                        slot->stopped = true;
                    }
                    break;
                case RoutineWait::Kind::EndOfFrame:
                    break;
            }
        }
        if (ready && !slot->stopped) stepRoutine(*slot);
    }
}

// ---------------------------------------------------------------- repeating timed calls

void Scheduler::invokeRepeating(Component& owner, std::string name, std::function<void()> call, double delay,
                                double period) {
    timedCalls_.push_back(std::make_unique<TimedCall>(
        TimedCall{&owner, owner.lifeToken(), std::move(name), std::move(call), time_.time + delay, period}));
}

void Scheduler::cancelInvokes(const Component& owner, std::optional<std::string_view> name) {
    for (auto& call : timedCalls_) {
        if (call->owner == &owner && (!name || call->name == *name)) call->cancelled = true;
    }
}

bool Scheduler::isInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(timedCalls_.begin(), timedCalls_.end(), [&](const auto& call) {
        return call->owner == &owner && !call->cancelled && call->name == name;
    });
}

void Scheduler::runDueCalls() {
    // Calls added during this pass wait for their delay: not looked at now.
    const std::size_t count = timedCalls_.size();
    for (std::size_t i = 0; i < count; ++i) {
        TimedCall* call = timedCalls_[i].get();
        if (call->cancelled) continue;
        if (!call->ownerToken->alive) {
            call->cancelled = true;
            continue;
        }
        if (time_.time < call->next - 1e-9) continue;
        // At most one call a frame: a long frame does not fire a burst.
        call->next = std::max(call->next + call->period, time_.time);
        if (call->period <= 0) call->cancelled = true;
        // A copy, so that the function lives through its call whatever the call does to its
        // slot. The owner does: destruction waits for the end of the frame.
        auto fn = call->call;
        const Component& owner = *call->owner;
        try {
            fn();
        } catch (const std::exception& e) {
            log_.error("repeating call on '{}' threw: {}", owner.gameObject().name(), e.what());
        } catch (...) {
            log_.error("repeating call on '{}' threw an unknown exception", owner.gameObject().name());
        }
    }
}

// ---------------------------------------------------------------- bookkeeping

void Scheduler::endOwner(const Component& owner) {
    stopRoutines(owner, std::nullopt);
    cancelInvokes(owner, std::nullopt);
}

void Scheduler::compact() {
    if (routineDepth_ > 0) return;
    std::erase_if(routines_, [](const auto& slot) { return slot->stopped && !slot->running; });
    std::erase_if(timedCalls_, [](const auto& call) { return call->cancelled; });
}

void Scheduler::clear() {
    routines_.clear();
    timedCalls_.clear();
}

}  // namespace engine
