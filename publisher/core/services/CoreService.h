#pragma once
// The contracts of the publisher's services and their two bases.
//
// Sections:
//   1. ICoreServiceBase, ICoreService, IAsyncCoreService (what Core starts and stops)
//   2. CoreService: a service whose start is over when Initialize returns
//   3. AsyncCoreService: a service that reports the end of its start later
//   4. IRemoteConfigHandler: the object that patches the configuration from remote data
//
// Every class that Core may start derives from ICoreService and is registered with the
// engine's type registry (ENGINE_REGISTER with its bases), so that the core's scan finds it
// and a name in the configuration can only ever make one of these registered classes.
// ICoreService is a virtual base: a service interface derives from it as well as the base
// class that implements it, and the service still has one start state:
//     class IComponentHostService : public virtual ICoreService { ... };
//     class ComponentHostService : public CoreService, public IComponentHostService { ... };

#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Task.h"

namespace Mirelo {

// ---- 1. Contracts -------------------------------------------------------------------------------

class ICoreServiceBase {
public:
    virtual ~ICoreServiceBase() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
};

class ICoreService : public virtual ICoreServiceBase {};

class IAsyncCoreService : public virtual ICoreService {
public:
    virtual engine::Event<>& WillInitialize() = 0;
    virtual engine::Event<>& InitializationSucceeded() = 0;
    virtual engine::Event<>& InitializationFailed() = 0;
    virtual engine::Event<>& WillDeinitialize() = 0;
    virtual engine::Event<>& Deinitialized() = 0;
};

// ---- 2. CoreService ------------------------------------------------------------------------------

class CoreService : public virtual ICoreService {
public:
    bool IsInitialized() const override { return isInitialized_; }
    // Warns instead of starting twice; the flag is set once OnInitialize has returned.
    void Initialize() final;
    // Warns when the service is not started.
    void Deinitialize() final;

protected:
    virtual void OnInitialize() = 0;
    virtual void OnDeinitialize() = 0;

private:
    bool isInitialized_ = false;
};

// ---- 3. AsyncCoreService -------------------------------------------------------------------------

class AsyncCoreService : public IAsyncCoreService {
public:
    using InitializeCallback = std::function<void(bool)>;
    using DeinitializeCallback = std::function<void()>;

    engine::Event<>& WillInitialize() override { return willInitialize_; }
    engine::Event<>& InitializationSucceeded() override { return initializationSucceeded_; }
    engine::Event<>& InitializationFailed() override { return initializationFailed_; }
    engine::Event<>& WillDeinitialize() override { return willDeinitialize_; }
    engine::Event<>& Deinitialized() override { return deinitialized_; }

    AsyncCoreService() = default;
    AsyncCoreService(const AsyncCoreService&) = delete;
    AsyncCoreService& operator=(const AsyncCoreService&) = delete;
    ~AsyncCoreService() override;

    bool IsInitialized() const override { return isInitialized_; }
    void Initialize() final;
    void Deinitialize() final;

protected:
    // Starts the service; `done` is called once, with the outcome, now or in a later frame.
    virtual void OnInitialize(InitializeCallback done) = 0;
    virtual void OnDeinitialize(DeinitializeCallback done) = 0;

    // Reports the outcome of a start that runs as a task: `done` is called with the task's
    // value when it completes, and with false when it fails. The call happens on the thread
    // that completes the task; tasks of the publisher's code complete on the main thread.
    static void CompleteWith(engine::Task<bool> task, InitializeCallback done);

private:
    void OnInitializationFinished(bool result);
    void OnDeinitialized();

    bool isInitialized_ = false;
    // A start or stop whose completion is still awaited; a late second completion is ignored.
    bool initializing_ = false;
    bool deinitializing_ = false;
    std::shared_ptr<bool> aliveToken_ = std::make_shared<bool>(true);
    engine::Event<> willInitialize_;
    engine::Event<> initializationSucceeded_;
    engine::Event<> initializationFailed_;
    engine::Event<> willDeinitialize_;
    engine::Event<> deinitialized_;
};

// ---- 4. IRemoteConfigHandler ---------------------------------------------------------------------

class IRemoteConfigHandler {
public:
    virtual ~IRemoteConfigHandler() = default;
    // True when the core may wait for the handler before starting the services.
    virtual bool IsAwaitable() const = 0;
    // `done` may be empty.
    virtual void Initialize(std::function<void()> done) = 0;
    virtual void Deinitialize(std::function<void()> done) = 0;
};

}  // namespace Mirelo
