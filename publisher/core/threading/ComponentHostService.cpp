/*
 * Runs delayed callbacks and routines for the rest of the program on one engine component that
 * survives scene loads, and forwards that component's frame, pause, focus, quit and disable events
 * as the service's own. Initialization creates the component; before that, and after teardown,
 * requests for a delay or a routine return an empty handle. Each delay or routine with a
 * completion callback runs as a wrapper that shares a record map with the service, so the wrapper
 * removes its own record when it ends and cancelling removes it earlier. Teardown drops whatever
 * is still pending without calling back.
 */
#include "publisher/core/threading/ComponentHostService.h"

#include <utility>

#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/threading/ThreadUtility.h"

ENGINE_REGISTER(Mirelo::HostComponent, engine::Component);
ENGINE_REGISTER(Mirelo::IComponentHostService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::ComponentHostService, Mirelo::CoreService, Mirelo::IComponentHostService);

MIRELO_DECLARE_SERVICE(Mirelo::IComponentHostService,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/componentHostServiceType",
                                    "Mirelo::ComponentHostService")
                           .FailCoreOnFailure());
// Asks for an order without a requirement: the required list is empty, and the logger configurator
// is named just as something to initialize after.
MIRELO_DECLARE_SERVICE(Mirelo::ComponentHostService,
                       Mirelo::ServiceDeclaration()
                           .RequiredServices({})
                           .InitializeAfterServices({"Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService"}));

namespace Mirelo {

namespace {

// Waits frame by frame until the accumulated share of `time` reaches one, then calls back.
// The record is removed first, and only when it is still this wait's, so that a newer wait
// under the same handle stays cancellable.
engine::Routine WaitAndCall(std::function<void()> callback, float time, bool realtime, std::uint64_t id,
                            std::uint64_t serial, ComponentHostService::DelayRecords* records,
                            std::shared_ptr<bool> alive) {
    float share = 0.0f;
    while (true) {
        // Waiting comes before measuring, so even a zero delay calls back on a later frame, after
        // Schedule has stored the record.
        co_await engine::NextFrame{};
        const float delta = realtime ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
        // Adds this frame's fraction of the delay. With a time of 0.5 and frames of 0.2 the share
        // goes 0.4, 0.8, 1.2, and the callback runs on the third frame. A zero or negative time
        // skips the division and ends the wait at once.
        share = time > 0.0f ? share + delta / time : 1.0f;
        if (share >= 1.0f) break;
    }
    // Must precede any use of records, which points into the service; the flag is shared and can
    // still be read after the service is gone.
    if (!*alive) co_return;
    if (auto it = records->find(id); it != records->end() && it->second.serial == serial) records->erase(it);
    callback();
}

// Awaits the caller's routine to its end, then erases the record before calling done, so that done
// already sees the routine as finished. An empty done is allowed.
engine::Routine HostRoutine(engine::Routine routine, std::function<void()> done,
                            std::unordered_map<std::uint32_t, engine::RoutineHandle>* records, std::uint32_t key,
                            std::shared_ptr<bool> alive) {
    co_await std::move(routine);
    if (!*alive) co_return;
    records->erase(key);
    if (done) done();
}

}  // namespace

void HostComponent::OnFrame() {
    FrameEvent.Invoke();
    // The engine drains the main-thread queue once per frame, after every OnFrame; draining
    // here as well would run work that a callback queues during the drain in the same frame.
    ThreadUtility::MarkDispatched();
}

// The flag drops first, so a wrapper that resumes from here on leaves the maps alone. After an
// earlier OnDeinitialize the second TearDown finds no component and returns early.
ComponentHostService::~ComponentHostService() {
    *alive_ = false;
    TearDown();
}

void ComponentHostService::OnInitialize() {
    engine::SceneObject* host = engine::SceneObject::Create(HostObjectName);
    engine::DontDestroyOnLoad(host);
    HostComponent* component = host->AddComponent<HostComponent>();
    // Has to be set before the awaiting callbacks run below, since they may ask this service for a
    // delay or a routine.
    behaviour_ = engine::Ref<HostComponent>(component);
    component->FrameEvent.Add([this] { frame_.Invoke(); });
    component->LateFrameEvent.Add([this] { lateFrame_.Invoke(); });
    component->ApplicationPauseEvent.Add([this](bool paused) { applicationPause_.Invoke(paused); });
    component->ApplicationFocusEvent.Add([this](bool focused) { applicationFocus_.Invoke(focused); });
    component->ApplicationQuitEvent.Add([this] { applicationQuit_.Invoke(); });
    component->DisableEvent.Add([this] { disable_.Invoke(); });
    // Callbacks queued before the host existed run now rather than waiting for a frame.
    ThreadUtility::InvokeAwaitingCallbacks();
}

void ComponentHostService::OnDeinitialize() { TearDown(); }

void ComponentHostService::TearDown() {
    HostComponent* component = behaviour_.Get();
    invokeAfterCallbackMap_.clear();
    callbackRoutinesMap_.clear();
    // Cleared before the routines stop, so a request made during the teardown gets an empty handle
    // instead of starting on the dying component.
    behaviour_ = engine::Ref<HostComponent>();
    if (!component) return;
    component->StopAllRoutines();
    // The forwarding handlers point at this service: the component may outlive it until the
    // end of the frame, and must not call into it meanwhile.
    component->FrameEvent.Clear();
    component->LateFrameEvent.Clear();
    component->ApplicationPauseEvent.Clear();
    component->ApplicationFocusEvent.Clear();
    component->ApplicationQuitEvent.Clear();
    component->DisableEvent.Clear();
    engine::Destroy(component->sceneObject());
}

DelayedCallHandle ComponentHostService::InvokeAfterRealtime(Callback callback, float time) {
    return Schedule({}, std::move(callback), time, true);
}

DelayedCallHandle ComponentHostService::InvokeAfter(Callback callback, float time) {
    return Schedule({}, std::move(callback), time, false);
}

DelayedCallHandle ComponentHostService::InvokeAfter(DelayedCallHandle handle, Callback callback, float time) {
    return Schedule(handle, std::move(callback), time, false);
}

DelayedCallHandle ComponentHostService::Schedule(DelayedCallHandle handle, Callback callback, float time,
                                                 bool realtime) {
    HostComponent* component = behaviour_.Get();
    if (!callback || !component) return {};
    // A valid handle keeps its id, so the caller can go on cancelling with the same value;
    // otherwise a new id is taken.
    const std::uint64_t id = handle.IsValid() ? handle.id : nextDelayId_++;
    // Differs for every wait, even under a reused id. If id 5 goes from serial 8 to serial 9, the
    // wait with serial 8 finds 9 in the record and leaves it in place.
    const std::uint64_t serial = nextDelaySerial_++;
    engine::RoutineHandle routine = component->StartRoutine(
        WaitAndCall(std::move(callback), time, realtime, id, serial, &invokeAfterCallbackMap_, alive_));
    if (!routine.IsValid()) return {};
    invokeAfterCallbackMap_[id] = DelayRecord{routine, serial};
    return DelayedCallHandle{id};
}

// Returns false with a warning when the delay has already fired or been cancelled. A callback
// cancelling its own handle gets this too, because its record is gone before it runs.
bool ComponentHostService::CancelInvokeAfter(DelayedCallHandle handle) {
    auto it = invokeAfterCallbackMap_.find(handle.id);
    if (!handle.IsValid() || it == invokeAfterCallbackMap_.end()) {
        Log::Warning("Could not find delegate. Impossible to cancel invokation.");
        return false;
    }
    if (HostComponent* component = behaviour_.Get()) component->StopRoutine(it->second.routine);
    invokeAfterCallbackMap_.erase(it);
    return true;
}

engine::RoutineHandle ComponentHostService::StartRoutine(engine::Routine routine) {
    HostComponent* component = behaviour_.Get();
    if (!component || !routine) return {};
    return component->StartRoutine(std::move(routine));
}

// The returned handle belongs to the wrapper, not to the routine passed in, and it is the one
// StopRoutine must be given.
engine::RoutineHandle ComponentHostService::StartRoutine(engine::Routine routine, Callback done) {
    HostComponent* component = behaviour_.Get();
    if (!component || !routine) return {};
    static std::uint32_t nextKey = 1;
    const std::uint32_t key = nextKey++;
    engine::RoutineHandle hosting =
        component->StartRoutine(HostRoutine(std::move(routine), std::move(done), &callbackRoutinesMap_, key, alive_));
    // A routine that ended at once has already called back; only a running one is recorded.
    if (hosting.IsValid() && hosting.IsRunning()) callbackRoutinesMap_[key] = hosting;
    return hosting;
}

void ComponentHostService::StopRoutine(engine::RoutineHandle handle) {
    HostComponent* component = behaviour_.Get();
    if (!component || !handle.IsValid()) return;
    // Records are keyed by number, so the handle is searched for. One from the overload without a
    // callback has no record and is simply stopped below. A routine stopped here never reaches its
    // done callback.
    for (auto it = callbackRoutinesMap_.begin(); it != callbackRoutinesMap_.end(); ++it) {
        if (it->second == handle) {
            callbackRoutinesMap_.erase(it);
            break;
        }
    }
    component->StopRoutine(handle);
}

}  // namespace Mirelo
