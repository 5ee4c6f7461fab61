#pragma once
// Outside services answer on threads of their own. Sign-in answers touch the screen, the
// global state and the preference store, which belong to the main thread: this wraps a
// component's handler so that the answer is posted to the main-thread queue and handled at
// the start of the next frame, and dropped if the component has been destroyed by then.

#include <functional>
#include <utility>

#include "engine/Engine.h"
#include "engine/Handle.h"

/// A callback, safe to call from any thread, that runs `call(component, args...)` on the main
/// thread. Make it on the main thread; the engine must outlive the service that calls it.
template <class... Args, class Target, class Call>
std::function<void(Args...)> onMainThread(Target& component, Call call) {
    engine::MainThreadQueue& queue = component.engine().mainThread();
    engine::Handle<Target> target(component);
    return [&queue, target, call = std::move(call)](Args... args) {
        queue.post([target, call, ... args = std::move(args)]() mutable {
            if (Target* alive = target.get()) call(*alive, std::move(args)...);
        });
    };
}
