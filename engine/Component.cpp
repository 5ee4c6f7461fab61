#include "engine/Component.h"

#include "engine/Engine.h"

namespace engine {

Engine& Component::engine() const { return object_->engine(); }

void Component::startRoutine(std::string name, Routine routine) {
    engine().startRoutine(*this, std::move(name), std::move(routine));
}

void Component::stopRoutine(std::string_view name) { engine().stopRoutines(*this, name); }

void Component::stopAllRoutines() { engine().stopRoutines(*this, std::nullopt); }

bool Component::isRoutineRunning(std::string_view name) const { return engine().isRoutineRunning(*this, name); }

void Component::invokeRepeating(std::string name, std::function<void()> call, double delay, double period) {
    engine().invokeRepeating(*this, std::move(name), std::move(call), delay, period);
}

void Component::cancelInvoke(std::string_view name) { engine().cancelInvokes(*this, name); }

bool Component::isInvoking(std::string_view name) const { return engine().isInvoking(*this, name); }

}  // namespace engine
