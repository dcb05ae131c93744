/*
 * Gives the program one static entry point to its services, on top of a single CoreInitializer.
 * The first use creates the initializer, loads the local configuration and, if its flag says so,
 * starts the core; state queries and service accessors take the same path. Static events announce
 * the start and the end around the initializer's work, which reports back through callbacks.
 * Deinitialize also destroys the root objects of the scene named "Core", while ShutDown leaves
 * them alone and lets its caller decide whether service instances are cleared.
 */
#include "publisher/core/services/Core.h"

#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/logging/LoggerConfiguratorService.h"
#include "publisher/core/activity/IActivityService.h"
#include "publisher/core/assets/IAssetsService.h"
#include "publisher/core/input/InputService.h"
#include "publisher/core/threading/ComponentHostService.h"

namespace Mirelo {

// Both flags are cleared in the completion callback before Deinitialized is raised, so its
// handlers find them false. Only ShutDown sets isShuttingDown_.
bool Core::isDeinitializing_ = false;
bool Core::isShuttingDown_ = false;

namespace {

// Loading and dropping the configuration go through ConfigTools, so the initializer shares it with
// services that ask ConfigTools directly, such as ApplicationMetadataService.
CoreInitializer* MakeInitializer() {
    CoreInitializer::Options options;
    options.coreName = "Core";
    options.loadConfig = [] { return ConfigTools::LoadConfig(); };
    options.dropConfig = [] { ConfigTools::ResetConfigCache(); };
    // The program's modules in the order they are built on each other, the way the services
    // are listed for their start: the core's own, then the outside services' wrappers, the
    // configurable services' interfaces after the plain services. The social wrapper may be
    // absent from a build, so it is named by its short name.
    options.registryOrder = {
        "Mirelo::ConsentService",
        "Mirelo::ApplicationMetadataService",
        "Mirelo::AndroidAdvertisingIdService",
        "Mirelo::CrossPromo::CrossPromoService",
        "FacebookService",
        "Mirelo::FirebaseService",
        "Mirelo::AppsFlyerService",
        "Mirelo::FirebaseRemoteConfigService",
        "Mirelo::AndroidFirebaseCrashlyticsService",
        "Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService",
        "Mirelo::IActivityService",
        "Mirelo::IComponentHostService",
        "Mirelo::Input::IInputService",
        "Mirelo::Assets::IAssetsService",
    };
    // Lives for the whole run, like the static class it stands for.
    return new CoreInitializer(std::move(options));
}

}  // namespace

CoreInitializer& Core::Initializer() {
    static CoreInitializer* initializer = nullptr;
    static bool starting = false;
    if (initializer) return *initializer;
    initializer = MakeInitializer();
    // The automatic start may use Core again (services look each other up); the initializer
    // exists by then, so such uses do not come back here.
    if (!starting) {
        starting = true;
        initializer->InitializeLocalConfig();
        // Initialize calls Initializer() again; the pointer is already set, so that call returns
        // at the first check instead of creating a second initializer.
        if (initializer->FacadeConfig().initializeCoreAutomatically) Initialize();
    }
    return *initializer;
}

void Core::Initialize(std::function<void(bool)> callback) {
    CoreInitializer& initializer = Initializer();
    // A call while the core runs or starts returns without raising events or calling its callback.
    // This can apply to the very first use too, when Initializer() has just begun the automatic
    // start.
    if (initializer.IsInitialized() || initializer.IsInitializing()) return;
    WillInitialize().Invoke();
    initializer.InitializeLocalConfig();
    initializer.Initialize([callback = std::move(callback)](bool result) {
        // The event is raised before the caller's callback, so its handlers are told first.
        if (result) {
            InitializationSucceeded().Invoke();
        } else {
            InitializationFailed().Invoke();
        }
        if (callback) callback(result);
    });
}

void Core::Deinitialize(std::function<void()> callback) {
    CoreInitializer& initializer = Initializer();
    // A refused call logs the warning and returns; no event is raised and the callback is not
    // called.
    if (!initializer.IsInitialized() || initializer.IsDeinitializing()) {
        Log::Warning("Cannot start deinitialization process until Core is initialized.");
        return;
    }
    // Raised before the scene's objects are destroyed, so handlers can still reach them.
    WillDeinitialize().Invoke();
    isDeinitializing_ = true;
    if (engine::Scene* scene = engine::SceneManager::GetSceneByName("Core")) {
        for (engine::SceneObject* root : scene->GetRootObjects()) engine::Destroy(root);
    }
    initializer.Deinitialize(
        [callback = std::move(callback)] {
            isDeinitializing_ = false;
            Deinitialized().Invoke();
            if (callback) callback();
        },
        true);
}

void Core::ShutDown(bool clearServiceInstances, std::function<void()> callback) {
    CoreInitializer& initializer = Initializer();
    if (!initializer.IsInitialized() || initializer.IsDeinitializing()) {
        Log::Warning("Cannot start deinitialization process until Core is initialized.");
        return;
    }
    // Set ahead of WillDeinitialize so that handlers can tell a shutdown from a plain
    // Deinitialize; isDeinitializing_ follows once they have returned.
    isShuttingDown_ = true;
    WillDeinitialize().Invoke();
    isDeinitializing_ = true;
    initializer.Deinitialize(
        [callback = std::move(callback)] {
            isShuttingDown_ = false;
            isDeinitializing_ = false;
            Deinitialized().Invoke();
            if (callback) callback();
        },
        clearServiceInstances);
}

bool Core::IsInitialized() { return Initializer().IsInitialized(); }

bool Core::IsInitializing() { return Initializer().IsInitializing(); }

// The answer is dropped. The call is made for its side effect: Initializer() creates the
// initializer if there is none and may start the core.
void Core::OnAfterFirstSceneLoaded() { (void)IsInitialized(); }

// Like the accessors after it, this can create the initializer and begin the automatic start when
// it is the first use of Core.
IComponentHostService* Core::ComponentHost() { return Initializer().Property<IComponentHostService>(); }

IActivityService* Core::Activity() { return Initializer().Property<IActivityService>(); }

::Mirelo::Input::IInputService* Core::Input() { return Initializer().Property<::Mirelo::Input::IInputService>(); }

::Mirelo::Assets::IAssetsService* Core::Assets() { return Initializer().Property<::Mirelo::Assets::IAssetsService>(); }

FilteredLoggerConfigurator::ILoggerConfiguratorService* Core::LoggerConfigurator() {
    return Initializer().Property<FilteredLoggerConfigurator::ILoggerConfiguratorService>();
}

IRemoteConfigHandler* Core::RemoteConfigHandler() { return Initializer().RemoteConfigHandler(); }

std::shared_ptr<Mirelo::Config> Core::Config() {
    CoreInitializer& initializer = Initializer();
    initializer.InitializeLocalConfig();
    return initializer.GetConfig();
}

engine::Scene& Core::Scene() {
    // A scene that exists but is not loaded is passed over, and a new one is created. Deinitialize
    // looks the scene up by the same name, so root objects placed here are destroyed by it.
    if (engine::Scene* scene = engine::SceneManager::GetSceneByName("Core"); scene && scene->isLoaded()) return *scene;
    return engine::SceneManager::CreateScene("Core");
}

engine::Event<>& Core::WillInitialize() {
    // Allocated on first use and never freed, so the event can still be used while other statics
    // are destroyed at exit. The four events below work the same way.
    static engine::Event<>* event = new engine::Event<>();
    return *event;
}
engine::Event<>& Core::InitializationSucceeded() {
    static engine::Event<>* event = new engine::Event<>();
    return *event;
}
engine::Event<>& Core::InitializationFailed() {
    static engine::Event<>* event = new engine::Event<>();
    return *event;
}
engine::Event<>& Core::WillDeinitialize() {
    static engine::Event<>* event = new engine::Event<>();
    return *event;
}
engine::Event<>& Core::Deinitialized() {
    static engine::Event<>* event = new engine::Event<>();
    return *event;
}

}  // namespace Mirelo
