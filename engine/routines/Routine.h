#pragma once
// Routine: a multi-frame routine written as a C++20 coroutine.
//
// Sections:
//   1. Waits (what a routine may co_await)
//   2. Routine, its promise and awaiters
//   3. RoutineHandle and RoutineRunner (the list the frame loop resumes)
//
//     engine::Routine Blink(engine::Ref<Lamp> lamp, float period) {   // parameters by value
//         while (lamp) {
//             lamp->Toggle();
//             co_await engine::Seconds{period};
//         }
//     }
//     handle = StartRoutine(Blink(this, 0.5f));
//
// A routine runs at once up to its first wait (inside StartRoutine), then the frame loop
// resumes it: NextFrame, Seconds, RealSeconds, Until and While after OnFrame (step 6), in the
// order the routines were started; EndOfFrame at step 9; PhysicsStep in each fixed step. A
// wait set during a frame is never satisfied in the same pass that set it, so NextFrame always
// means a later frame. co_await on another Routine runs it at once as a child and resumes the
// parent when the child ends. Anything with IsDone() or IsCompleted() (a web request, a Task)
// can be awaited too: it is polled at step 6 until it reports done.
//
// Parameters must be taken by value: a reference parameter dangles after the first wait.
// An exception that escapes a routine is logged with its origin and ends that routine (and the
// routines that await it); the frame goes on. Coroutine frames are allocated when a routine is
// created; resuming allocates nothing.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

// ---- 1. Waits ---------------------------------------------------------------------------

struct NextFrame {};
struct EndOfFrame {};
struct PhysicsStep {};
// Scaled game time, counted from the end of the current frame.
struct Seconds {
    float seconds = 0.0f;
};
// Real time (ignores the time scale and pauses).
struct RealSeconds {
    float seconds = 0.0f;
};
// Resumes at the first step 6 at which the predicate holds (checked from the next frame on).
struct Until {
    std::function<bool()> predicate;
};
// Resumes at the first step 6 at which the predicate no longer holds.
struct While {
    std::function<bool()> predicate;
};

template <class A>
concept PolledAwaitable = requires(const A& a) {
    { a.IsDone() } -> std::convertible_to<bool>;
} || requires(const A& a) {
    { a.IsCompleted() } -> std::convertible_to<bool>;
};

namespace detail {

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, RealSeconds, EndOfFrame, PhysicsStep, Until, While, Poll };

struct RoutineState;

// Sets what the routine waits for (called by the awaiters).
void SetWait(RoutineState* state, WaitKind kind, double seconds);
void SetPredicateWait(RoutineState* state, WaitKind kind, std::function<bool()>&& predicate);
void SetPollWait(RoutineState* state, bool (*poll)(const void*), const void* target);

template <class A>
bool PollDone(const void* p) {
    const A& a = *static_cast<const A*>(p);
    if constexpr (requires { a.IsDone(); }) {
        return static_cast<bool>(a.IsDone());
    } else {
        return static_cast<bool>(a.IsCompleted());
    }
}

}  // namespace detail

// ---- 2. Routine -------------------------------------------------------------------------

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct ChildAwaiter;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::RoutineState* state = nullptr;
        std::coroutine_handle<> parent;  // the awaiting routine; null for a started one
        bool failed = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        WaitAwaiter await_transform(NextFrame) {
            detail::SetWait(state, detail::WaitKind::NextFrame, 0.0);
            return {};
        }
        WaitAwaiter await_transform(EndOfFrame) {
            detail::SetWait(state, detail::WaitKind::EndOfFrame, 0.0);
            return {};
        }
        WaitAwaiter await_transform(PhysicsStep) {
            detail::SetWait(state, detail::WaitKind::PhysicsStep, 0.0);
            return {};
        }
        WaitAwaiter await_transform(Seconds s) {
            detail::SetWait(state, detail::WaitKind::Seconds, s.seconds);
            return {};
        }
        WaitAwaiter await_transform(RealSeconds s) {
            detail::SetWait(state, detail::WaitKind::RealSeconds, s.seconds);
            return {};
        }
        WaitAwaiter await_transform(Until u) {
            detail::SetPredicateWait(state, detail::WaitKind::Until, std::move(u.predicate));
            return {};
        }
        WaitAwaiter await_transform(While w) {
            detail::SetPredicateWait(state, detail::WaitKind::While, std::move(w.predicate));
            return {};
        }
        ChildAwaiter await_transform(Routine&& child);
        template <PolledAwaitable A>
        WaitAwaiter await_transform(A&& awaited) {
            using Plain = std::remove_cvref_t<A>;
            detail::SetPollWait(state, &detail::PollDone<Plain>, static_cast<const void*>(&awaited));
            return {};
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over (to the runner).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct Routine::ChildAwaiter {
    Routine child;
    detail::RoutineState* state;
    bool await_ready() const noexcept { return !child.handle_; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
    void await_resume() const noexcept {}
};

inline Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return ChildAwaiter{std::move(child), state};
}

// ---- 3. RoutineHandle and RoutineRunner -------------------------------------------------

// Names one started routine; a handle to a routine that has ended names nothing.
struct RoutineHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    bool IsValid() const { return generation != 0; }
    // True while the routine runs or waits.
    bool IsRunning() const;
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

class RoutineRunner {
public:
    // Runs the routine to its first wait and keeps it until it ends or is stopped. `owner` is
    // the component it belongs to (or null for an engine routine); when the owner is gone the
    // routine stops.
    static RoutineHandle Start(Routine routine, Object* owner);
    static void Stop(RoutineHandle handle);
    static void StopOwnedBy(const Object* owner);
    static void StopAll();
    static std::size_t RunningCount();

    // Driven by the frame loop.
    static void ResumeFrameWaits();
    static void ResumeEndOfFrame();
    static void ResumePhysicsStep();
};

}  // namespace engine
