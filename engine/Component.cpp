/*
 * Forwards a component's routine and repeating-call requests to the engine's scheduler, passing
 * the component itself as owner, so equal names on different components stay apart. The engine is
 * reached through object_, which is null until the component is attached, so a constructor must
 * not call these.
 */
#include "engine/Component.h"

#include "engine/Engine.h"

namespace engine {

Engine& Component::engine() const { return object_->engine(); }

void Component::startRoutine(std::string name, Routine routine) {
    engine().scheduler_.startRoutine(*this, std::move(name), std::move(routine));
}

void Component::stopRoutine(std::string_view name) { engine().scheduler_.stopRoutines(*this, name); }

// No name, as opposed to an empty one, means every routine of this component.
void Component::stopAllRoutines() { engine().scheduler_.stopRoutines(*this, std::nullopt); }

bool Component::isRoutineRunning(std::string_view name) const {
    return engine().scheduler_.isRoutineRunning(*this, name);
}

void Component::invokeRepeating(std::string name, std::function<void()> call, double delay, double period) {
    engine().scheduler_.invokeRepeating(*this, std::move(name), std::move(call), delay, period);
}

void Component::cancelInvoke(std::string_view name) { engine().scheduler_.cancelInvokes(*this, name); }

bool Component::isInvoking(std::string_view name) const { return engine().scheduler_.isInvoking(*this, name); }

}  // namespace engine
