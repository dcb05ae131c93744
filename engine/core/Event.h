#pragma once
// Event<Args...>: a multicast callback list. SyncEvent<Args...>: the same, safe to use from
// several threads at once.
//
// Sections:
//   1. Subscription token
//   2. The shared core (handler list, copy-on-write snapshot, raise)
//   3. Event and SyncEvent
//
// The handler list is immutable once built and shared through a shared_ptr: Add and Remove
// build a new list, a raise holds on to the list it started with. So a raise never allocates
// (copying the pointer only bumps a count), handlers may add and remove freely while one runs,
// and a handler removed during a raise still runs in that raise because the raise walks the
// list as it was when it began.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/Ref.h"

namespace engine {

// ---- 1. Subscription token --------------------------------------------------------------

// Names one handler of one event, for Remove. A default token names nothing.
struct Subscription {
    std::uint64_t id = 0;
    bool IsValid() const { return id != 0; }
    friend bool operator==(const Subscription&, const Subscription&) = default;
};

namespace detail {

inline std::uint64_t NextSubscriptionId() {
    // One counter for every event, so a token given to the wrong event removes nothing.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

struct NoLock {
    void lock() {}
    void unlock() {}
};

// ---- 2. The shared core -----------------------------------------------------------------

template <class Lock, class... Args>
class EventCore {
public:
    using Handler = std::function<void(Args...)>;

    EventCore() = default;
    // Copying shares the immutable list, which is a true value copy: later changes to either
    // event build a new list of their own.
    EventCore(const EventCore& other) : handlers_(other.Snapshot()) {}
    EventCore& operator=(const EventCore& other) {
        if (this != &other) {
            auto list = other.Snapshot();
            std::lock_guard lock(lock_);
            handlers_ = std::move(list);
        }
        return *this;
    }

    // Adds a handler that runs on every raise until removed.
    template <class F>
    Subscription Add(F&& fn) {
        return Insert(Entry{detail::NextSubscriptionId(), false, ObjectRef(), Handler(std::forward<F>(fn))});
    }

    // Adds a handler tied to `owner`: once the owner is destroyed the handler is skipped and
    // dropped, so a listener that never unsubscribes is never called after it is gone. A null
    // owner ties the handler to nothing (it behaves as the plain Add).
    template <class F>
    Subscription Add(Object* owner, F&& fn) {
        return Insert(Entry{detail::NextSubscriptionId(), owner != nullptr, ObjectRef(owner),
                            Handler(std::forward<F>(fn))});
    }

    // Removes the handler the token names; false when it is not (or no longer) on this event.
    bool Remove(Subscription token) {
        if (!token.IsValid()) return false;
        std::lock_guard lock(lock_);
        if (!handlers_) return false;
        auto next = std::make_shared<List>();
        next->reserve(handlers_->size());
        bool found = false;
        for (const Entry& entry : *handlers_) {
            if (entry.id == token.id) {
                found = true;
            } else {
                next->push_back(entry);
            }
        }
        if (!found) return false;
        handlers_ = next->empty() ? nullptr : std::shared_ptr<const List>(std::move(next));
        return true;
    }

    void Clear() {
        std::lock_guard lock(lock_);
        handlers_.reset();
    }

    // Handlers that would run on a raise now (owner-bound ones whose owner is gone excluded).
    std::size_t Count() const {
        auto list = Snapshot();
        if (!list) return 0;
        std::size_t count = 0;
        for (const Entry& entry : *list) {
            if (entry.IsLive()) ++count;
        }
        return count;
    }

    // Calls every handler in the order added, each inside its own Guard so one that throws
    // does not stop the next. The event may be destroyed by one of its handlers: nothing here
    // touches `this` once the first handler has been called.
    void Invoke(Args... args) {
        auto list = Snapshot();
        if (!list) return;
        if (HasDeadOwner(*list)) {
            DropDeadOwners();
            list = Snapshot();
            if (!list) return;
        }
        for (const Entry& entry : *list) {
            // An owner destroyed by an earlier handler of this raise is skipped already now;
            // the entry itself is dropped at the next raise.
            if (!entry.IsLive()) continue;
            Guard("event handler", [&] { entry.fn(args...); });
        }
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Entry {
        std::uint64_t id;
        bool bound;
        ObjectRef owner;
        Handler fn;
        bool IsLive() const { return !bound || static_cast<bool>(owner); }
    };
    using List = std::vector<Entry>;

    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(lock_);
        return handlers_;
    }

    static bool HasDeadOwner(const List& list) {
        for (const Entry& entry : list) {
            if (!entry.IsLive()) return true;
        }
        return false;
    }

    Subscription Insert(Entry entry) {
        if (!entry.fn) return {};
        const Subscription token{entry.id};
        std::lock_guard lock(lock_);
        auto next = std::make_shared<List>();
        next->reserve((handlers_ ? handlers_->size() : 0) + 1);
        if (handlers_) next->insert(next->end(), handlers_->begin(), handlers_->end());
        next->push_back(std::move(entry));
        handlers_ = std::move(next);
        return token;
    }

    void DropDeadOwners() {
        std::lock_guard lock(lock_);
        if (!handlers_) return;
        auto next = std::make_shared<List>();
        for (const Entry& entry : *handlers_) {
            if (entry.IsLive()) next->push_back(entry);
        }
        handlers_ = next->empty() ? nullptr : std::shared_ptr<const List>(std::move(next));
    }

    mutable Lock lock_;
    std::shared_ptr<const List> handlers_;
};

}  // namespace detail

// ---- 3. Event and SyncEvent -------------------------------------------------------------

// The main-thread event. Owner liveness reads the object table, which belongs to the main
// thread, so owner-bound handlers belong on events raised there.
template <class... Args>
class Event : public detail::EventCore<detail::NoLock, Args...> {};

// For events that other threads raise or subscribe to. Raising takes the lock only to copy
// the list pointer, so handlers run unlocked and may add, remove or raise again. An
// owner-bound handler is only checked reliably when the raise happens on the main thread.
template <class... Args>
class SyncEvent : public detail::EventCore<std::mutex, Args...> {
public:
    SyncEvent() = default;
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;
};

}  // namespace engine
