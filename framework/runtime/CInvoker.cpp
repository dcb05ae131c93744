#include "framework/runtime/CInvoker.h"

#include <utility>

#include "engine/core/Guard.h"
#include "engine/core/Guid.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::CInvoker, engine::Component);

namespace Tavik::Core {

namespace {

double RealNow() { return engine::Time::realtimeSinceStartupAsDouble(); }

}  // namespace

engine::Ref<CInvoker> CInvoker::_instance;

CInvoker::InvokableItem::InvokableItem(std::function<void()> func, float delay, std::string id,
                                       std::int32_t repetitions)
    : func(std::move(func)), id(std::move(id)), delay(delay), repetitions(repetitions) {
    // Before the first frame game time is exactly 0, and calls queued while the first scene
    // is set up count their delay from process start.
    executeAtTime = engine::Time::timeAsDouble() == 0.0 ? static_cast<double>(delay) : RealNow() + delay;
}

void CInvoker::CallHandle::Cancel() const { CInvoker::CancelInvoke(id); }

void CInvoker::CallHandle::AddRepetitions(std::int32_t num) const { CInvoker::AddRepetitions(id, num); }

bool CInvoker::CallHandle::IsValid() const { return CInvoker::HasTimer(id); }

CInvoker& CInvoker::Instance() {
    if (CInvoker* existing = _instance.Get()) return *existing;
    engine::SceneObject* object = engine::SceneObject::Create("_OrvenicInvoker");
    CInvoker* invoker = object->AddComponent<CInvoker>();
    _instance = invoker;
    return *invoker;
}

CInvoker* CInvoker::Existing() { return _instance.Get(); }

void CInvoker::Queue(InvokableItem item) { invokeListPendingAddition.push_back(std::move(item)); }

void CInvoker::InvokeDelayed(std::function<void()> func, float delaySeconds, std::string id) {
    Instance().Queue(InvokableItem(std::move(func), delaySeconds, std::move(id), 1));
}

void CInvoker::InvokeDelayedRepeating(std::function<void()> func, float delaySeconds, std::int32_t repetitions,
                                      std::string id) {
    Instance().Queue(InvokableItem(std::move(func), delaySeconds, std::move(id), repetitions));
}

CInvoker::CallHandle CInvoker::InvokeDelayedCancelable(std::function<void()> func, float delaySeconds,
                                                       std::int32_t repetitions) {
    std::string id = engine::Guid::NewGuid().ToString();
    InvokeDelayedRepeating(std::move(func), delaySeconds, repetitions, id);
    return CallHandle(std::move(id));
}

void CInvoker::CancelAll() {
    CInvoker* invoker = Existing();
    if (!invoker) return;
    for (InvokableItem& item : invoker->invokeList) item.repetitions = 0;
}

bool CInvoker::CancelInvoke(const std::string& id) {
    CInvoker* invoker = Existing();
    if (!invoker) return false;
    bool matched = false;
    for (InvokableItem& item : invoker->invokeList) {
        if (item.id == id) {
            item.repetitions = 0;
            matched = true;
        }
    }
    return matched;
}

bool CInvoker::HasTimer(const std::string& id) {
    CInvoker* invoker = Existing();
    if (!invoker) return false;
    for (const InvokableItem& item : invoker->invokeList)
        if (item.id == id) return true;
    return false;
}

void CInvoker::AddRepetitions(const std::string& timerID, std::int32_t num) {
    CInvoker* invoker = Existing();
    if (!invoker) return;
    for (InvokableItem& item : invoker->invokeList)
        if (item.id == timerID) item.repetitions += num;
}

void CInvoker::OnStart() { engine::DontDestroyOnLoad(sceneObject()); }

void CInvoker::OnFrame() { Step(); }

void CInvoker::Step() {
    // 1. The clock.
    fRealDeltaTime = RealNow() - fRealTimeLastFrame;
    fRealTimeLastFrame = RealNow();

    // 2. Take over what was queued since the last step. Both lists keep their capacity, so a
    // warm scheduler does not allocate here.
    for (InvokableItem& item : invokeListPendingAddition) invokeList.push_back(std::move(item));
    invokeListPendingAddition.clear();

    // 3. Fire what is due. A call queued during the walk goes to the pending list, so the list
    // being walked never changes shape and callbacks may queue, cancel and count freely.
    const engine::Ref<CInvoker> self(this);
    const std::size_t count = invokeList.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (invokeList[i].executeAtTime > RealNow()) continue;
        if (invokeList[i].repetitions >= 1 && invokeList[i].func) {
            // The callback runs from a local copy of its closure: should it destroy this
            // scheduler outright, the closure being run is not freed under it.
            std::function<void()> func = std::move(invokeList[i].func);
            // A throwing call is logged and still uses up its repetition, so it cannot fire
            // again every frame, and the calls after it run as usual.
            engine::Guard("CInvoker delayed call", func);
            if (!self) return;
            invokeList[i].func = std::move(func);
        }
        InvokableItem& item = invokeList[i];
        item.repetitions -= 1;
        if (item.repetitions >= 1) item.executeAtTime = RealNow() + item.delay;
    }

    // 4. Drop finished and cancelled calls, due or not.
    std::erase_if(invokeList, [](const InvokableItem& item) { return item.repetitions <= 0; });
}

}  // namespace Tavik::Core
