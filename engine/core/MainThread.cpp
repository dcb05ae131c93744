#include "engine/core/MainThread.h"

#include <cassert>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Guard.h"

namespace engine {

namespace {

struct QueueState {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    // Drain swaps this with `pending`, so both vectors keep their capacity between frames and
    // a warm queue does not allocate.
    std::vector<std::function<void()>> running;
    std::mutex ownerMutex;
    bool ownerSet = false;
    std::thread::id owner;
};

QueueState& State() {
    static QueueState state;
    return state;
}

std::thread::id Owner() {
    QueueState& state = State();
    std::lock_guard lock(state.ownerMutex);
    if (!state.ownerSet) {
        state.owner = std::this_thread::get_id();
        state.ownerSet = true;
    }
    return state.owner;
}

}  // namespace

void MainThread::Post(std::function<void()> work) {
    if (!work) return;
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    state.pending.push_back(std::move(work));
}

bool MainThread::IsCurrent() { return Owner() == std::this_thread::get_id(); }

void MainThread::SetMainThread() {
    QueueState& state = State();
    std::lock_guard lock(state.ownerMutex);
    state.owner = std::this_thread::get_id();
    state.ownerSet = true;
}

std::size_t MainThread::Drain() {
    assert(IsCurrent() && "MainThread::Drain called off the main thread");
    QueueState& state = State();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(state.mutex);
        if (state.pending.empty()) return 0;
        batch.swap(state.running);
        batch.swap(state.pending);  // batch = pending, pending = old running (empty, warm)
    }
    const std::size_t count = batch.size();
    for (auto& work : batch) {
        Guard("main-thread queue", work);
    }
    batch.clear();
    {
        std::lock_guard lock(state.mutex);
        // Hand the warm buffer back so the next Drain reuses its capacity.
        if (state.running.capacity() < batch.capacity()) state.running.swap(batch);
    }
    return count;
}

std::size_t MainThread::Pending() {
    QueueState& state = State();
    std::lock_guard lock(state.mutex);
    return state.pending.size();
}

}  // namespace engine
