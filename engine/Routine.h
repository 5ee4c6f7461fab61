#pragma once
// Routines: work that runs across frames, written as C++20 coroutines.
//
//   engine::Routine Board::reveal(float seconds) {
//       showAll();
//       co_await engine::WaitForSeconds{seconds};
//       hideAll();
//   }
//   startRoutine("reveal", reveal(2.0f));
//
// A routine belongs to a component: it runs to its first wait as soon as it is started,
// then the engine resumes it between frames. Stopping it, deactivating its object or
// destroying its component ends it; the coroutine frame is destroyed and never resumed.
// A routine may capture `this` of its component: it cannot outlive it.

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Engine;

/// What a suspended routine waits for. The engine reads it between frames.
struct RoutineWait {
    enum class Kind { None, NextFrame, Seconds, EndOfFrame, Until };
    Kind kind = Kind::None;
    double seconds = 0;          ///< Seconds: how long, in scaled game time
    double until = 0;            ///< Seconds: the scaled time at which it is over (set by the engine)
    std::function<bool()> done;  ///< Until: asked once per frame; true ends the wait
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using CoroutineHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(CoroutineHandle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    CoroutineHandle handle() const { return handle_; }

private:
    void destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    CoroutineHandle handle_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoroutineHandle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resume in the next frame.
struct NextFrame {
    auto operator co_await() const { return detail::WaitAwaiter{{RoutineWait::Kind::NextFrame}}; }
};

/// Resume once this many seconds of scaled game time have passed (a time scale of 0 holds it).
struct WaitForSeconds {
    double seconds;
    auto operator co_await() const {
        RoutineWait w{RoutineWait::Kind::Seconds};
        w.seconds = seconds;
        return detail::WaitAwaiter{std::move(w)};
    }
};

/// Resume at the end of the frame, after it has been drawn (a screenshot sees the frame).
struct WaitForEndOfFrame {
    auto operator co_await() const { return detail::WaitAwaiter{{RoutineWait::Kind::EndOfFrame}}; }
};

/// Resume in the first frame, from the next one on, in which `done` answers true.
struct WaitUntil {
    std::function<bool()> done;
    auto operator co_await() const {
        RoutineWait w{RoutineWait::Kind::Until};
        w.done = done;
        return detail::WaitAwaiter{std::move(w)};
    }
};

/// Base of custom wait objects: the engine asks keepWaiting() once per frame, from the
/// frame after the wait began, and resumes the routine in the first frame it answers false.
/// The object must live until the wait ends (a temporary in the co_await expression does).
class CustomWait {
public:
    virtual ~CustomWait() = default;
    virtual bool keepWaiting() = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoroutineHandle h) {
        RoutineWait w{RoutineWait::Kind::Until};
        w.done = [this] { return !keepWaiting(); };
        h.promise().wait = std::move(w);
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
