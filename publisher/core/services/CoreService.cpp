/*
 * Runs the start and stop of a service behind guards: the public call checks the state, the
 * derived class's hook does the work, and the flag changes after it. CoreService finishes within
 * the call, while AsyncCoreService gives its hook a completion and raises an event once that is
 * called. The completion may run before Initialize returns, so listeners must subscribe first. The
 * flags are plain members without a lock, so calls and completions belong on one thread.
 */
#include "publisher/core/services/CoreService.h"

#include <exception>
#include <memory>
#include <typeindex>

#include "engine/types/Types.h"
#include "publisher/core/logging/Log.h"

ENGINE_REGISTER(Mirelo::ICoreServiceBase);
ENGINE_REGISTER(Mirelo::ICoreService, Mirelo::ICoreServiceBase);
ENGINE_REGISTER(Mirelo::IAsyncCoreService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::CoreService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::AsyncCoreService, Mirelo::IAsyncCoreService);
ENGINE_REGISTER(Mirelo::IRemoteConfigHandler);

namespace Mirelo {

namespace {

// typeid on a reference to a polymorphic object gives its dynamic class, so the warnings name the
// concrete service.
std::string ClassName(const ICoreServiceBase& service) {
    return engine::Types::FullName(std::type_index(typeid(service)));
}

}  // namespace

// ---- CoreService --------------------------------------------------------------------------------

void CoreService::Initialize() {
    if (isInitialized_) {
        Log::WarningFormat("Cannot initialize service of type '{0}'. It's already initialized.", ClassName(*this));
        return;
    }
    // If the hook throws, the flag stays false and Initialize can be called again.
    OnInitialize();
    isInitialized_ = true;
}

void CoreService::Deinitialize() {
    if (!isInitialized_) {
        Log::WarningFormat("Cannot deinitialize service of type '{0}'. It is not initialized.", ClassName(*this));
        return;
    }
    OnDeinitialize();
    isInitialized_ = false;
}

// ---- AsyncCoreService ---------------------------------------------------------------------------

void AsyncCoreService::Initialize() {
    if (isInitialized_) {
        Log::WarningFormat("Cannot initialize service of type '{0}'. It's already initialized.", ClassName(*this));
        return;
    }
    if (initializing_) return;
    // Set before the event and the hook, because a hook may call its completion at once and
    // OnInitializationFinished drops a completion that arrives while this is false.
    initializing_ = true;
    willInitialize_.Invoke();
    // The completion holds a flag of its own, so that a service destroyed before its start
    // finished is never touched by a late completion.
    auto alive = aliveToken_;
    OnInitialize([this, alive](bool result) {
        if (!*alive) return;
        OnInitializationFinished(result);
    });
}

void AsyncCoreService::Deinitialize() {
    if (!isInitialized_) {
        Log::WarningFormat("Cannot deinitialize service of type '{0}'. It is not initialized.", ClassName(*this));
        // The event is raised even though there was nothing to stop, so a caller waiting for it
        // can go on.
        OnDeinitialized();
        return;
    }
    if (deinitializing_) return;
    deinitializing_ = true;
    willDeinitialize_.Invoke();
    auto alive = aliveToken_;
    OnDeinitialize([this, alive] {
        if (!*alive) return;
        OnDeinitialized();
    });
}

AsyncCoreService::~AsyncCoreService() { *aliveToken_ = false; }

void AsyncCoreService::OnInitializationFinished(bool result) {
    // The first completion clears the flag, so after done(true) a second done(false) changes
    // nothing and raises no event.
    if (!initializing_) return;
    initializing_ = false;
    isInitialized_ = result;
    if (result) {
        initializationSucceeded_.Invoke();
    } else {
        initializationFailed_.Invoke();
    }
}

void AsyncCoreService::OnDeinitialized() {
    deinitializing_ = false;
    isInitialized_ = false;
    deinitialized_.Invoke();
}

void AsyncCoreService::CompleteWith(engine::Task<bool> task, InitializeCallback done) {
    if (!done) return;
    if (!task.IsValid()) {
        done(false);
        return;
    }
    // The continuation holds the task's state weakly: a task that never completes must not
    // keep itself alive through its own continuation.
    std::weak_ptr<engine::Task<bool>::State> weak = task.StateHandle();
    task.OnCompleted([weak, done] {
        engine::Task<bool> task(weak.lock());
        bool result = false;
        if (!task.IsValid()) {
            done(false);
            return;
        }
        // A false value, or an end with neither value nor exception, is reported as false without
        // a log line.
        if (task.IsCompletedSuccessfully()) {
            result = task.Result();
        } else if (auto error = task.Exception()) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::ErrorFormat("Service start failed: {0}", e.what());
            } catch (...) {
                Log::Error("Service start failed with an unknown error.");
            }
        }
        done(result);
    });
}

}  // namespace Mirelo
