#pragma once
// CoreInitializer: the start engine behind Core. It finds the service classes, orders them by
// their declared dependencies, creates them, starts them one at a time and stops them in
// reverse order.
//
// Sections:
//   1. CoreServiceInitializer: one service's class, instance, declarations and start state
//   2. CoreInitializer: options, start, stop, look-ups
//
// Only registered classes that derive from ICoreService are ever made, and a class that the
// configuration names must also implement the interface it is configured for: a name that
// fails either test is a logged error and a failed start of that service. A cycle among the
// declarations, a missing or doubled required service, and an exception thrown by a service's
// start all end the start with failure, reported to the callback; none of them escapes. After
// a missing or doubled required service the initializer stays in its starting state
// (IsInitializing), so every later start is refused: the service set of a program does not
// change while it runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "engine/types/Types.h"
#include "publisher/core/config/Config.h"
#include "publisher/core/config/CoreConfigNodes.h"
#include "publisher/core/services/CoreService.h"
#include "publisher/core/services/ServiceDeclarations.h"

namespace Mirelo {

// ---- 1. CoreServiceInitializer ------------------------------------------------------------------

class CoreServiceInitializer {
public:
    CoreServiceInitializer(const CoreServiceInitializer&) = delete;
    CoreServiceInitializer& operator=(const CoreServiceInitializer&) = delete;
    virtual ~CoreServiceInitializer();

    // "<service class> - <identifying type>".
    std::string ToString() const;
    // The service class; none for a configurable service whose class did not resolve.
    const engine::TypeInfo* ServiceType() const { return serviceType_; }
    std::type_index ServiceIdentifyingType() const { return identifyingType_; }
    const engine::TypeInfo* ServiceIdentifyingTypeInfo() const { return engine::Types::Find(identifyingType_); }

    ICoreServiceBase* ServiceInstance() const { return instance_.get(); }
    IAsyncCoreService* AsyncService() const { return asyncService_; }
    bool IsServiceInitialized() const { return isServiceInitialized_; }

    const std::optional<std::vector<std::string>>& RequiredServices() const { return requiredServices_; }
    const std::optional<std::vector<std::string>>& InitializeAfterServices() const { return initializeAfterServices_; }
    // The service class's declaration first, then its identifying type's; false without one.
    bool FailCoreInitializationOnServiceInitializationFail() const { return failCore_; }

    // Whether this service answers for the named type.
    bool Matches(const engine::TypeInfo& type) const;

protected:
    explicit CoreServiceInitializer(std::type_index identifyingType);
    // Takes the service class and reads its declarations.
    void SetServiceType(const engine::TypeInfo* type);
    void SetIdentifyingType(std::type_index type) { identifyingType_ = type; }

private:
    friend class CoreInitializer;

    // Makes the instance (once) and subscribes to an asynchronous one; false when no instance
    // could be made.
    bool CreateServiceInstance();
    void ClearServiceInstance();

    const engine::TypeInfo* serviceType_ = nullptr;
    std::type_index identifyingType_;
    std::unique_ptr<ICoreServiceBase> instance_;
    IAsyncCoreService* asyncService_ = nullptr;
    std::vector<std::pair<engine::Event<>*, engine::Subscription>> subscriptions_;
    std::optional<std::vector<std::string>> requiredServices_;
    std::optional<std::vector<std::string>> initializeAfterServices_;
    bool failCore_ = false;
    bool isServiceInitialized_ = false;
    std::function<void(bool)> startCallback_;
    std::function<void()> stopCallback_;
};

// A concrete service class found by the scan.
class TypeCoreServiceInitializer : public CoreServiceInitializer {
public:
    explicit TypeCoreServiceInitializer(const engine::TypeInfo& serviceType);
};

// A configurable service interface: the class comes from the configuration.
class TypeConfigurableCoreServiceInitializer : public CoreServiceInitializer {
public:
    TypeConfigurableCoreServiceInitializer(const engine::TypeInfo& serviceInterface, const Config& config);
    // Resolves the class named at the interface's type key, else its default class.
    void Initialize();
    // A class was named (or defaulted) and must be started, even when it did not resolve.
    bool IsWanted() const { return wanted_; }

private:
    const engine::TypeInfo& interface_;
    const Config& config_;
    bool wanted_ = false;
};

// ---- 2. CoreInitializer -------------------------------------------------------------------------

class CoreInitializer {
public:
    struct Options {
        // The name in log lines ("Core").
        std::string coreName = "Core";
        // Registered names that belong to this core's scan ("Mirelo::" takes the publisher's
        // services); a class outside every prefix is never started by it.
        std::vector<std::string> scanNamespaces = {"Mirelo::", "Vandrel::"};
        // The registry's order, which decides the start order among services that do not
        // depend on each other: the classes and interfaces named here (by full name, or by
        // short name for an entry without "::") come first, in this order; the rest follow by
        // full name.
        std::vector<std::string> registryOrder;
        // Loads (or gives the loaded) configuration, and forgets it at the stop.
        std::function<std::shared_ptr<Config>()> loadConfig;
        std::function<void()> dropConfig;
        // Whether the core keeps a remote-configuration handler.
        bool useRemoteConfigHandler = true;
        // Whether the configuration's "diagnostics" node sets the process-wide error policy.
        bool configureDiagnostics = true;
    };

    explicit CoreInitializer(Options options);
    CoreInitializer(const CoreInitializer&) = delete;
    CoreInitializer& operator=(const CoreInitializer&) = delete;
    ~CoreInitializer();

    // Loads the configuration once while none is held.
    void InitializeLocalConfig();
    const std::shared_ptr<Config>& GetConfig() const { return config_; }
    // The "servicesFacade" node (read once per configuration).
    const ServicesFacadeConfigNode& FacadeConfig();

    // Starts the services; `callback` (may be empty) gets the outcome. Ignored with a warning
    // while started or starting.
    void Initialize(std::function<void(bool)> callback);
    // Stops the services in reverse order. Ignored with a warning unless started.
    void Deinitialize(std::function<void()> callback, bool clearServiceInstances = true);

    bool IsInitialized() const { return isInitialized_; }
    bool IsInitializing() const { return isInitializing_; }
    bool IsDeinitializing() const { return isDeinitializing_; }

    // The first service, in start order, that is a T; none when there is none.
    template <class T>
    T* GetService() const {
        for (const auto& initializer : initializers_) {
            if (auto* service = dynamic_cast<T*>(initializer->ServiceInstance())) return service;
        }
        return nullptr;
    }
    // The instance published under an identifying interface (a core property); none when no
    // service of that interface was created.
    template <class T>
    T* Property() const {
        auto it = properties_.find(std::type_index(typeid(T)));
        return it == properties_.end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    IRemoteConfigHandler* RemoteConfigHandler() const { return remoteConfigHandler_.get(); }

    // The initializers in start order (after a start has sorted them).
    const std::vector<std::unique_ptr<CoreServiceInitializer>>& Initializers() const { return initializers_; }
    std::size_t CurrentServiceIndex() const { return currentServiceIndex_; }

private:
    void CreateRemoteConfigHandler();
    void InitializeServices();
    bool BuildInitializers();
    // Orders the initializers; false (with the error logged) on a cycle or when a required
    // service is missing or doubled.
    bool SortInitializers();
    std::vector<CoreServiceInitializer*> DependenciesOf(const CoreServiceInitializer& item, bool& impossible) const;
    bool InScan(const engine::TypeInfo& type) const;

    void StartService(std::size_t index, std::uint64_t generation);
    void OnServiceResult(std::size_t index, std::uint64_t generation, bool result);
    void FinishInitialization(bool result);

    void StopService(std::ptrdiff_t index, std::uint64_t generation);
    void StopRemoteConfigHandler(std::uint64_t generation);
    void FinishDeinitialization();

    bool IsIgnoredFailure(const engine::TypeInfo* serviceType);

    Options options_;
    std::unique_ptr<IRemoteConfigHandler> remoteConfigHandler_;
    // A stopped handler is kept until the next start: it may still be running the call in
    // which it reported its stop.
    std::unique_ptr<IRemoteConfigHandler> retiredRemoteConfigHandler_;
    std::vector<std::unique_ptr<CoreServiceInitializer>> initializers_;
    std::vector<std::type_index> coreServiceTypes_;
    std::map<std::type_index, ICoreServiceBase*> properties_;
    std::function<void(bool)> startCallback_;
    std::function<void()> stopCallback_;
    bool clearOnStop_ = true;
    std::size_t currentServiceIndex_ = 0;
    std::shared_ptr<ServicesFacadeConfigNode> facadeConfig_;
    std::shared_ptr<Config> config_;
    bool isInitialized_ = false;
    bool isInitializing_ = false;
    bool isDeinitializing_ = false;
    // The last sort failed on a cycle (rather than on a missing or doubled required service).
    bool cyclic_ = false;
    // Bumped by every start and stop, so that a late completion of an earlier run is ignored.
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Mirelo
