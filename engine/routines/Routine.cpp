#include "engine/routines/Routine.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"

namespace engine {

namespace detail {

struct RoutineState {
    Routine::Handle top;
    std::coroutine_handle<> current;  // the innermost routine of the chain, the one to resume
    ObjectRef owner;
    bool hasOwner = false;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::int64_t frame = 0;
    std::uint64_t epoch = 0;
    std::function<bool()> predicate;
    bool (*poll)(const void*) = nullptr;
    const void* pollTarget = nullptr;
    bool running = false;
    bool done = false;
    bool inUse = false;
    std::uint32_t slot = 0;
    std::uint32_t generation = 1;
};

namespace {

struct Runner {
    std::vector<std::unique_ptr<RoutineState>> pool;  // slot 0 unused: a default handle names it
    std::vector<std::uint32_t> freeSlots;
    // Slots released since the last compaction: a slot is reused only once its entry has
    // left the active list, so one state never appears there twice.
    std::vector<std::uint32_t> releasedSlots;
    std::vector<RoutineState*> active;  // in start order
    std::uint64_t epoch = 0;
    int passes = 0;  // resume passes under way: the active list is compacted only outside them
    bool needsCompact = false;
    Runner() { pool.push_back(nullptr); }
};

Runner& TheRunner() {
    static Runner* runner = new Runner();  // routines may be stopped during static destruction
    return *runner;
}

void Release(RoutineState* s) {
    if (!s->inUse) return;
    Routine::Handle top = s->top;
    s->top = {};
    s->current = {};
    s->predicate = nullptr;
    s->poll = nullptr;
    s->pollTarget = nullptr;
    s->inUse = false;
    s->done = true;
    ++s->generation;
    if (s->generation == 0) s->generation = 1;
    Runner& r = TheRunner();
    r.releasedSlots.push_back(s->slot);
    r.needsCompact = true;
    // Destroying the frame runs the destructors of the routine's locals, which may stop other
    // routines; the state is already released, so that re-entry finds nothing of this one.
    if (top) top.destroy();
}

void Compact() {
    Runner& r = TheRunner();
    if (r.passes > 0 || !r.needsCompact) return;
    r.active.erase(std::remove_if(r.active.begin(), r.active.end(), [](RoutineState* s) { return !s->inUse; }),
                   r.active.end());
    r.freeSlots.insert(r.freeSlots.end(), r.releasedSlots.begin(), r.releasedSlots.end());
    r.releasedSlots.clear();
    r.needsCompact = false;
}

void Resume(RoutineState* s) {
    if (s->done || (s->hasOwner && !s->owner)) {
        Release(s);
        return;
    }
    s->wait = WaitKind::None;
    s->running = true;
    std::coroutine_handle<> h = s->current;
    // The promise catches what the routine throws; the guard is a second line for faults in
    // the machinery itself.
    Guard("routine", [h] { h.resume(); });
    s->running = false;
    if (s->done) Release(s);
}

RoutineState* Resolve(RoutineHandle h) {
    Runner& r = TheRunner();
    if (h.slot == 0 || h.slot >= r.pool.size()) return nullptr;
    RoutineState* s = r.pool[h.slot].get();
    return s->inUse && s->generation == h.generation ? s : nullptr;
}

bool EvaluateGuarded(const std::function<bool()>& pred, bool& threw) {
    bool value = false;
    threw = !Guard("routine wait predicate", [&] { value = pred(); });
    return value;
}

template <class Ready>
void ResumePass(Ready&& ready) {
    Runner& r = TheRunner();
    ++r.passes;
    const std::uint64_t passEpoch = ++r.epoch;
    const std::size_t n = r.active.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* s = r.active[i];
        if (!s->inUse || s->running || s->epoch >= passEpoch) continue;
        if (ready(s)) Resume(s);
    }
    --r.passes;
    Compact();
}

}  // namespace

void SetWait(RoutineState* s, WaitKind kind, double seconds) {
    assert(s && "a routine waited before it was started");
    s->wait = kind;
    s->frame = TheClocks().frameCount;
    s->epoch = ++TheRunner().epoch;
    if (kind == WaitKind::Seconds) s->until = Time::timeAsDouble() + seconds;
    if (kind == WaitKind::RealSeconds) s->until = Time::realtimeSinceStartupAsDouble() + seconds;
}

void SetPredicateWait(RoutineState* s, WaitKind kind, std::function<bool()>&& predicate) {
    SetWait(s, kind, 0.0);
    s->predicate = std::move(predicate);
    if (!s->predicate) s->wait = WaitKind::NextFrame;  // nothing to test: behave as one frame
}

void SetPollWait(RoutineState* s, bool (*poll)(const void*), const void* target) {
    SetWait(s, WaitKind::Poll, 0.0);
    s->poll = poll;
    s->pollTarget = target;
}

}  // namespace detail

void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(e, "routine");
    } catch (...) {
        Debug::LogException(std::string_view("unknown exception"), "routine");
    }
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(std::coroutine_handle<> parent) noexcept {
    promise_type& p = child.handle_.promise();
    p.parent = parent;
    p.state = state;
    state->current = child.handle_;
    return child.handle_;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle self) noexcept {
    promise_type& p = self.promise();
    detail::RoutineState* s = p.state;
    if (p.parent && !p.failed) {
        s->current = p.parent;
        return p.parent;
    }
    // The chain ends here: a started routine finished, or a child failed and takes its
    // parents with it.
    if (s) s->done = true;
    return std::noop_coroutine();
}

bool RoutineHandle::IsRunning() const { return detail::Resolve(*this) != nullptr; }

RoutineHandle RoutineRunner::Start(Routine routine, Object* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    detail::Runner& r = detail::TheRunner();
    std::uint32_t slot;
    if (!r.freeSlots.empty()) {
        slot = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(r.pool.size());
        r.pool.push_back(std::make_unique<detail::RoutineState>());
        r.pool.back()->slot = slot;
    }
    detail::RoutineState* s = r.pool[slot].get();
    s->top = h;
    s->current = h;
    s->owner = ObjectRef(owner);
    s->hasOwner = owner != nullptr;
    s->wait = detail::WaitKind::None;
    s->done = false;
    s->inUse = true;
    s->epoch = 0;
    h.promise().state = s;
    r.active.push_back(s);
    RoutineHandle handle{slot, s->generation};
    detail::Resume(s);
    return s->inUse && s->generation == handle.generation ? handle : RoutineHandle{};
}

void RoutineRunner::Stop(RoutineHandle handle) {
    detail::RoutineState* s = detail::Resolve(handle);
    if (!s) return;
    if (s->running) {
        s->done = true;  // released as soon as it suspends
    } else {
        detail::Release(s);
        detail::Compact();
    }
}

void RoutineRunner::StopOwnedBy(const Object* owner) {
    if (!owner) return;
    detail::Runner& r = detail::TheRunner();
    ++r.passes;  // stopping runs destructors that may stop more: keep the list still
    for (std::size_t i = 0; i < r.active.size(); ++i) {
        detail::RoutineState* s = r.active[i];
        if (!s->inUse || !s->hasOwner) continue;
        Object* o = s->owner.Get();
        if (o != nullptr && o != owner) continue;
        if (s->running) {
            s->done = true;
        } else {
            detail::Release(s);
        }
    }
    --r.passes;
    detail::Compact();
}

void RoutineRunner::StopAll() {
    detail::Runner& r = detail::TheRunner();
    ++r.passes;  // stopping runs destructors that may stop more: keep the list still
    for (std::size_t i = 0; i < r.active.size(); ++i) {
        detail::RoutineState* s = r.active[i];
        if (!s->inUse) continue;
        if (s->running) {
            s->done = true;
        } else {
            detail::Release(s);
        }
    }
    --r.passes;
    detail::Compact();
}

std::size_t RoutineRunner::RunningCount() {
    std::size_t n = 0;
    for (detail::RoutineState* s : detail::TheRunner().active)
        if (s->inUse) ++n;
    return n;
}

void RoutineRunner::ResumeFrameWaits() {
    using detail::WaitKind;
    const std::int64_t frame = detail::TheClocks().frameCount;
    // A small tolerance keeps a wait of exactly n frames' worth of time from slipping a frame
    // because the frame deltas summed to a hair less.
    constexpr double kTolerance = 1e-6;
    detail::ResumePass([&](detail::RoutineState* s) {
        if (s->frame >= frame) return false;
        bool threw = false;
        switch (s->wait) {
            case WaitKind::NextFrame: return true;
            case WaitKind::Seconds: return Time::timeAsDouble() + kTolerance >= s->until;
            case WaitKind::RealSeconds: return Time::realtimeSinceStartupAsDouble() + kTolerance >= s->until;
            case WaitKind::Until: {
                bool v = detail::EvaluateGuarded(s->predicate, threw);
                if (threw) s->done = true;
                return v || threw;
            }
            case WaitKind::While: {
                bool v = detail::EvaluateGuarded(s->predicate, threw);
                if (threw) s->done = true;
                return !v || threw;
            }
            case WaitKind::Poll: return s->poll(s->pollTarget);
            default: return false;
        }
    });
}

void RoutineRunner::ResumeEndOfFrame() {
    detail::ResumePass([](detail::RoutineState* s) { return s->wait == detail::WaitKind::EndOfFrame; });
}

void RoutineRunner::ResumePhysicsStep() {
    detail::ResumePass([](detail::RoutineState* s) { return s->wait == detail::WaitKind::PhysicsStep; });
}

}  // namespace engine
