#pragma once
// The frame host: a core service that owns one persistent scene object whose component the
// engine calls every frame and on application pause, focus and quit. Other services subscribe
// to those calls, run multi-frame routines on the host and schedule delayed calls.
//
// Sections:
//   1. HostComponent: the component on the host object
//   2. IComponentHostService: what other services use (Core::ComponentHost())
//   3. ComponentHostService
//
// A delayed call is known by the handle its scheduling gives, which stands for the callback
// itself: scheduling again under a handle that is still waiting records the new wait in its
// place while the old one keeps running, so both call back and only the newer can be
// cancelled.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

// ---- 1. HostComponent ---------------------------------------------------------------------------

class HostComponent : public engine::Component {
public:
    engine::Event<> FrameEvent;
    engine::Event<> LateFrameEvent;
    engine::Event<bool> ApplicationPauseEvent;
    engine::Event<bool> ApplicationFocusEvent;
    engine::Event<> ApplicationQuitEvent;
    engine::Event<> DisableEvent;

    // Raises FrameEvent; the callbacks other threads have queued run after it in the same
    // frame, when the engine drains the main-thread queue.
    void OnFrame() override;
    void OnLateFrame() override { LateFrameEvent.Invoke(); }
    void OnAppPause(bool paused) override { ApplicationPauseEvent.Invoke(paused); }
    void OnAppFocus(bool focused) override { ApplicationFocusEvent.Invoke(focused); }
    void OnAppQuit() override { ApplicationQuitEvent.Invoke(); }
    void OnDisabled() override { DisableEvent.Invoke(); }
};

// ---- 2. IComponentHostService -------------------------------------------------------------------

// Names one delayed call; a default handle names none.
struct DelayedCallHandle {
    std::uint64_t id = 0;
    bool IsValid() const { return id != 0; }
    friend bool operator==(const DelayedCallHandle&, const DelayedCallHandle&) = default;
};

class IComponentHostService : public virtual ICoreService {
public:
    using Callback = std::function<void()>;

    virtual engine::Event<>& Frame() = 0;
    virtual engine::Event<>& LateFrame() = 0;
    virtual engine::Event<bool>& ApplicationPause() = 0;
    virtual engine::Event<bool>& ApplicationFocus() = 0;
    virtual engine::Event<>& ApplicationQuit() = 0;
    virtual engine::Event<>& Disable() = 0;

    // Calls back once the accumulated frame time (unscaled for the realtime form) reaches
    // `time` seconds, checked from the frame after this one. An empty callback schedules
    // nothing and gives an invalid handle.
    virtual DelayedCallHandle InvokeAfterRealtime(Callback callback, float time) = 0;
    virtual DelayedCallHandle InvokeAfter(Callback callback, float time) = 0;
    // Schedules again under an existing handle (see the file comment).
    virtual DelayedCallHandle InvokeAfter(DelayedCallHandle handle, Callback callback, float time) = 0;
    // False, with a warning, when nothing waits under the handle.
    virtual bool CancelInvokeAfter(DelayedCallHandle handle) = 0;

    // Multi-frame routines on the host object; an invalid handle when there is no host.
    virtual engine::RoutineHandle StartRoutine(engine::Routine routine) = 0;
    // Calls `done` when the routine has ended by itself (not when it is stopped).
    virtual engine::RoutineHandle StartRoutine(engine::Routine routine, Callback done) = 0;
    virtual void StopRoutine(engine::RoutineHandle handle) = 0;
};

// ---- 3. ComponentHostService --------------------------------------------------------------------

class ComponentHostService : public CoreService, public IComponentHostService {
public:
    static constexpr const char* HostObjectName = "ComponentHostService";

    ComponentHostService() = default;
    ComponentHostService(const ComponentHostService&) = delete;
    ComponentHostService& operator=(const ComponentHostService&) = delete;
    ~ComponentHostService() override;

    engine::Event<>& Frame() override { return frame_; }
    engine::Event<>& LateFrame() override { return lateFrame_; }
    engine::Event<bool>& ApplicationPause() override { return applicationPause_; }
    engine::Event<bool>& ApplicationFocus() override { return applicationFocus_; }
    engine::Event<>& ApplicationQuit() override { return applicationQuit_; }
    engine::Event<>& Disable() override { return disable_; }

    DelayedCallHandle InvokeAfterRealtime(Callback callback, float time) override;
    DelayedCallHandle InvokeAfter(Callback callback, float time) override;
    DelayedCallHandle InvokeAfter(DelayedCallHandle handle, Callback callback, float time) override;
    bool CancelInvokeAfter(DelayedCallHandle handle) override;

    engine::RoutineHandle StartRoutine(engine::Routine routine) override;
    engine::RoutineHandle StartRoutine(engine::Routine routine, Callback done) override;
    void StopRoutine(engine::RoutineHandle handle) override;

    HostComponent* behaviour() const { return behaviour_.Get(); }

    // The routine that waits for a delayed call, and which of the waits under one handle it is.
    struct DelayRecord {
        engine::RoutineHandle routine;
        std::uint64_t serial = 0;
    };
    using DelayRecords = std::unordered_map<std::uint64_t, DelayRecord>;

protected:
    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    DelayedCallHandle Schedule(DelayedCallHandle handle, Callback callback, float time, bool realtime);
    void TearDown();

    engine::Ref<HostComponent> behaviour_;
    // The recorded wait of each delayed call, by handle.
    DelayRecords invokeAfterCallbackMap_;
    // The hosting routine of each routine started with a completion.
    std::unordered_map<std::uint32_t, engine::RoutineHandle> callbackRoutinesMap_;
    std::uint64_t nextDelayId_ = 1;
    std::uint64_t nextDelaySerial_ = 1;
    // Read by running routines to tell whether this service still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    engine::Event<> frame_;
    engine::Event<> lateFrame_;
    engine::Event<bool> applicationPause_;
    engine::Event<bool> applicationFocus_;
    engine::Event<> applicationQuit_;
    engine::Event<> disable_;
};

}  // namespace Mirelo
