#pragma once
// PooledRunner and PooledHandle: the shared core of the per-frame runners (tweens, game-time
// timers, countdowns). The runners differ only in how one item advances; everything around
// that lives here once.
//
// Sections:
//   1. PooledRecord (the fields every pooled item carries)
//   2. PooledRunner (pool, pending list, running list, the step's shape)
//   3. PooledHandle (a generation-checked handle to one pooled item) and FinishingHandle
//
// The pattern: a start call takes a record from the pool and appends it to `toAdd`; the next
// step first takes every pending record over into `items`, walks `items` in start order,
// collects the ones that leave in `toRemove`, and at the end of the step takes them out of
// `items` and returns them to the pool. Cancelling by tag only reaches taken-over items.
//
// Records are made up front and reused, so starting and ending items allocates nothing in
// steady use. Because a record is reused, a raw pointer to it would reach the next item that
// gets it; callers hold a PooledHandle instead, which remembers the record's generation and
// reaches nothing once the item it was made for has ended.
//
// Main thread only; nothing is locked.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace Tavik::Core {

// ---- 1. PooledRecord --------------------------------------------------------------------

struct PooledRecord {
    std::string tag;  // a group name for cancelling; "" for none
    bool isCancelled = false;
    // Raised every time the record goes back to the pool: a handle made for an earlier use
    // of the record then no longer matches and reaches nothing.
    std::uint32_t generation = 0;
    // Set while the record waits in `toRemove`, so the removal pass is one compaction.
    bool leaving = false;
};

// ---- 2. PooledRunner --------------------------------------------------------------------

// Record derives from PooledRecord and has `void Recycle()`, which drops its callbacks and
// marks it ended when it goes back to the pool.
template <class Record>
class PooledRunner {
public:
    // Makes `count` records ready and gives every list that starting capacity. Called from
    // the runner's creation callback; calling it again only tops the pool up.
    void Prepare(std::size_t count) {
        items.reserve(count);
        toAdd.reserve(count);
        toRemove.reserve(count);
        pool.reserve(count);
        while (storage.size() < count) {
            storage.emplace_back();
            pool.push_back(&storage.back());
        }
    }

    // A record for a new item. When every record is in use the pool grows by one rather
    // than refusing the item; a deque keeps the addresses of the older records stable.
    Record* Take() {
        if (pool.empty()) {
            storage.emplace_back();
            pool.push_back(&storage.back());
        }
        Record* record = pool.back();
        pool.pop_back();
        record->isCancelled = false;
        record->leaving = false;
        return record;
    }

    void Queue(Record* record) { toAdd.push_back(record); }

    // One per-frame step: takes the pending records over, calls `advance(record)` for every
    // running record in start order (true means the record leaves in this step), then
    // returns the leaving records to the pool. `advance` may start new items (they wait in
    // `toAdd`) and cancel items (a flag), so the list walked never changes shape.
    template <class Advance>
    void Step(Advance&& advance) {
        toRemove.clear();
        if (!toAdd.empty()) {
            items.insert(items.end(), toAdd.begin(), toAdd.end());
            toAdd.clear();
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            Record* record = items[i];
            if (advance(*record)) {
                record->leaving = true;
                toRemove.push_back(record);
            }
        }
        if (toRemove.empty()) return;
        items.erase(std::remove_if(items.begin(), items.end(), [](const Record* r) { return r->leaving; }),
                    items.end());
        for (Record* record : toRemove) {
            record->leaving = false;
            ++record->generation;
            record->Recycle();
            pool.push_back(record);
        }
    }

    // Cancels the running items (not the pending ones) whose tag is this non-empty text.
    void CancelTag(const std::string& tag) {
        if (tag.empty()) return;
        for (Record* record : items)
            if (record->tag == tag) record->isCancelled = true;
    }

    const std::vector<Record*>& running() const { return items; }
    const std::vector<Record*>& pending() const { return toAdd; }
    std::size_t recordCount() const { return storage.size(); }
    std::size_t freeCount() const { return pool.size(); }

private:
    std::deque<Record> storage;    // owns every record
    std::vector<Record*> pool;     // records free for reuse
    std::vector<Record*> items;    // running, in start order
    std::vector<Record*> toAdd;    // started since the last step
    std::vector<Record*> toRemove; // leaving at the end of the current step
};

// ---- 3. PooledHandle --------------------------------------------------------------------

// Names one item of one runner. It reaches the record only while that item lasts: once the
// item has ended (its record went back to the pool, maybe to be reused) or the runner is gone,
// Get() is null and every operation through the handle does nothing.
template <class Runner, class Record>
class PooledHandle {
public:
    PooledHandle() = default;
    PooledHandle(Runner* runner, Record* record)
        : runner_(runner), record_(record), generation_(record ? record->generation : 0) {}

    // The record while the item lasts, else null. Valid only until the next runner step.
    Record* Get() const {
        // The runner is checked first: its records die with it.
        if (!runner_ || !record_ || record_->generation != generation_) return nullptr;
        return record_;
    }
    bool IsValid() const { return Get() != nullptr; }
    Runner* runner() const { return runner_.Get(); }

private:
    engine::Ref<Runner> runner_;
    Record* record_ = nullptr;
    std::uint32_t generation_ = 0;
};

// A handle to an item whose record has `isFinished` (the timers): cancelling through it
// finishes the item at once, and an ended item reads as finished.
template <class Runner, class Record>
class FinishingHandle : public PooledHandle<Runner, Record> {
public:
    using PooledHandle<Runner, Record>::PooledHandle;

    void Cancel() const {
        if (Record* r = this->Get()) {
            r->isCancelled = true;
            r->isFinished = true;
        }
    }
    bool isFinished() const {
        Record* r = this->Get();
        return !r || r->isFinished;
    }
};

}  // namespace Tavik::Core
