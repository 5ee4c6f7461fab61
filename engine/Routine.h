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

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The web build's libc++ (LLVM 14, as Emscripten 3.1.6 ships it) keeps coroutines under
// std::experimental; the compiler takes these names from std all the same.
#include <experimental/coroutine>
namespace std {
using experimental::coroutine_handle;
using experimental::suspend_always;
}  // namespace std
#endif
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

// GCC 12 mishandles temporaries with non-trivial destructors in a co_await expression
// (they are destroyed at the wrong time across the suspension, and the frame is corrupted).
// So every awaiter below is trivially destructible, and the waits that must hold a
// function or an object are awaited as named variables:
//
//     engine::WaitUntil loaded{[this] { return ready(); }};
//     co_await loaded;
//
// `co_await engine::WaitUntil{...}` on a temporary does not compile, by design.

namespace detail {
struct WaitAwaiter {
    RoutineWait::Kind kind;
    double seconds;
    const std::function<bool()>* done;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoroutineHandle h) const {
        RoutineWait& wait = h.promise().wait;
        wait.kind = kind;
        wait.seconds = seconds;
        wait.until = 0;
        wait.done = done ? *done : std::function<bool()>();
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resume in the next frame.
struct NextFrame {
    detail::WaitAwaiter operator co_await() const { return {RoutineWait::Kind::NextFrame, 0, nullptr}; }
};

/// Resume once this many seconds of scaled game time have passed (a time scale of 0 holds it).
struct WaitForSeconds {
    double seconds;
    detail::WaitAwaiter operator co_await() const { return {RoutineWait::Kind::Seconds, seconds, nullptr}; }
};

/// Resume at the end of the frame, after it has been drawn (a screenshot sees the frame).
struct WaitForEndOfFrame {
    detail::WaitAwaiter operator co_await() const { return {RoutineWait::Kind::EndOfFrame, 0, nullptr}; }
};

/// Resume in the first frame, from the next one on, in which `done` answers true.
/// Await it as a named variable (see above).
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> done) : done_(std::move(done)) {}
    detail::WaitAwaiter operator co_await() const& { return {RoutineWait::Kind::Until, 0, &done_}; }
    /// Awaiting a temporary is refused: name the wait first (GCC 12 corrupts the frame otherwise).
    void operator co_await() const&& = delete;

private:
    std::function<bool()> done_;
};

/// Resume in the first frame, from the next one on, in which `target.isDone()` answers true
/// (a web request, a file-store task). `target` must outlive the wait: keep it in a named
/// variable or a field.
template <class T>
class WaitForDone {
public:
    explicit WaitForDone(const T& target) : done_([&target] { return target.isDone(); }) {}
    detail::WaitAwaiter operator co_await() const& { return {RoutineWait::Kind::Until, 0, &done_}; }
    void operator co_await() const&& = delete;

private:
    std::function<bool()> done_;
};

/// Base of custom wait objects: the engine asks keepWaiting() once per frame, from the
/// frame after the wait began, and resumes the routine in the first frame it answers false.
/// Await it as a named variable (see above); it must live until the wait ends.
class CustomWait {
public:
    CustomWait() : done_([this] { return !keepWaiting(); }) {}
    CustomWait(const CustomWait&) = delete;
    CustomWait& operator=(const CustomWait&) = delete;
    virtual ~CustomWait() = default;
    virtual bool keepWaiting() = 0;

    detail::WaitAwaiter operator co_await() & { return {RoutineWait::Kind::Until, 0, &done_}; }
    void operator co_await() && = delete;

private:
    std::function<bool()> done_;
};

}  // namespace engine
