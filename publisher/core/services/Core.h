#pragma once
// Core: the static front of the publisher's services.
//
// Sections:
//   1. Start and stop
//   2. Services (GetService and the service properties)
//   3. Configuration, scene, events
//
// The first use of Core (any member below but the events) loads the packaged configuration
// and, when its "servicesFacade" node says so (the default), starts the services. The engine's
// hook after the first scene load (OnAfterFirstSceneLoaded) forces that first use at the
// latest. Everything here belongs to the main thread.

#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "publisher/core/config/Config.h"
#include "publisher/core/services/CoreInitializer.h"
#include "publisher/core/services/CoreService.h"

namespace engine {
class Scene;
}  // namespace engine

namespace Mirelo {

class IActivityService;
class IComponentHostService;
namespace Assets {
class IAssetsService;
}  // namespace Assets
namespace FilteredLoggerConfigurator {
class ILoggerConfiguratorService;
}  // namespace FilteredLoggerConfigurator
namespace Input {
class IInputService;
}  // namespace Input

class Core {
public:
    // ---- 1. Start and stop

    // Starts the services; `callback` gets the outcome. Does nothing, and never calls back,
    // while the core is started or starting.
    static void Initialize(std::function<void(bool)> callback = nullptr);
    // Stops the services in reverse order and drops the configuration; the next start loads
    // it again. Ignored with a warning unless the core is started.
    static void Deinitialize(std::function<void()> callback = nullptr);
    static void ShutDown(bool clearServiceInstances, std::function<void()> callback = nullptr);

    static bool IsInitialized();
    static bool IsInitializing();
    static bool IsDeinitializing() { return isDeinitializing_; }
    static bool IsShuttingDown() { return isShuttingDown_; }

    // The engine calls this once after the first scene has loaded.
    static void OnAfterFirstSceneLoaded();

    // ---- 2. Services

    // The first created service, in start order, that is a T, whether or not its start
    // succeeded; none when there is none or the core has stopped.
    template <class T>
    static T* GetService() {
        return Initializer().GetService<T>();
    }
    template <class T>
    [[deprecated("Use GetService")]] static T* GetModule() {
        return GetService<T>();
    }

    static IComponentHostService* ComponentHost();
    static IActivityService* Activity();
    static ::Mirelo::Input::IInputService* Input();
    static ::Mirelo::Assets::IAssetsService* Assets();
    static FilteredLoggerConfigurator::ILoggerConfiguratorService* LoggerConfigurator();
    static IRemoteConfigHandler* RemoteConfigHandler();

    // Offers a back request to the interface and state services; neither exists here.
    static void RequestBack() {}

    // ---- 3. Configuration, scene, events

    static std::shared_ptr<Mirelo::Config> Config();
    // The scene "Core", made on first request.
    static engine::Scene& Scene();

    // Subscribing does not start the core.
    static engine::Event<>& WillInitialize();
    static engine::Event<>& InitializationSucceeded();
    static engine::Event<>& InitializationFailed();
    static engine::Event<>& WillDeinitialize();
    static engine::Event<>& Deinitialized();

    // The start engine (made, with the configuration loaded, on first use).
    static CoreInitializer& Initializer();

private:
    static bool isDeinitializing_;
    static bool isShuttingDown_;
};

}  // namespace Mirelo
