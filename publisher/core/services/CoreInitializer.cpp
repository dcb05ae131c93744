/*
 * Assembles the publisher's services from the registered types, orders them by their declared
 * dependencies, starts them one at a time and stops them in reverse. A start settles configuration
 * first, then builds and sorts one owning wrapper per service, tries to create each instance, and
 * walks the list by index: StartService and OnServiceResult hand control back and forth until
 * FinishInitialization. A stop walks down through StopService to FinishDeinitialization. Because
 * services may answer later through events, pending callbacks carry a generation number and a
 * shared alive flag, and are ignored once either is out of date.
 */
#include "publisher/core/services/CoreInitializer.h"

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>

#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace {

const ServiceDeclaration* DeclarationOf(const engine::TypeInfo* type) {
    return type ? ServiceDeclarations::Find(type->type) : nullptr;
}

// A wrapper may have no class, for example after a configured name could not be resolved, so log
// texts print "null" for it.
std::string NameOf(const engine::TypeInfo* type) { return type ? type->fullName : std::string("null"); }

// Runs a callback of a service start or stop inside the engine's boundary, so that a service
// that throws ends its own start and not the program.
template <class F>
bool Guarded(F&& fn, std::string& error) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        // A thrown value that is not a std::exception has no message to read, so the log gets a
        // fixed text.
        error = "unknown error";
    }
    return false;
}

}  // namespace

// ---- 1. CoreServiceInitializer ------------------------------------------------------------------

CoreServiceInitializer::CoreServiceInitializer(std::type_index identifyingType) : identifyingType_(identifyingType) {
    // Until a class is known the interface's own declaration decides whether a failed start
    // fails the core.
    const ServiceDeclaration* identifying = ServiceDeclarations::Find(identifyingType);
    // The declared value is optional. An interface that leaves it unset does not touch failCore_
    // here.
    if (identifying && identifying->failCoreInitializationOnServiceInitializationFail)
        failCore_ = *identifying->failCoreInitializationOnServiceInitializationFail;
}

// Goes through ClearServiceInstance so that the event subscriptions are removed before the service
// that owns the events is destroyed.
CoreServiceInitializer::~CoreServiceInitializer() { ClearServiceInstance(); }

std::string CoreServiceInitializer::ToString() const {
    return NameOf(serviceType_) + " - " + engine::Types::FullName(identifyingType_);
}

// Fixes the class and takes over its dependency lists and failure rule. Null only clears the
// class: the lists and the failure rule stay as they were. The identifying type must be final
// before this call, since the failure rule is looked up through it.
void CoreServiceInitializer::SetServiceType(const engine::TypeInfo* type) {
    serviceType_ = type;
    if (!type) return;
    if (const ServiceDeclaration* declaration = DeclarationOf(type)) {
        // The lists come from the class's own declaration, not from its interface. Without a
        // declaration they stay unset, which DependenciesOf treats differently from empty lists.
        requiredServices_ = declaration->Required();
        initializeAfterServices_ = declaration->InitializeAfter();
    }
    const ServiceDeclaration* own = DeclarationOf(type);
    const ServiceDeclaration* identifying = ServiceDeclarations::Find(identifyingType_);
    // The class's own setting wins, then the interface's, then false. With true on the interface,
    // a class that says false ends with false, a class that says nothing ends with true, and with
    // neither set the result is false.
    failCore_ = false;
    if (own && own->failCoreInitializationOnServiceInitializationFail) {
        failCore_ = *own->failCoreInitializationOnServiceInitializationFail;
    } else if (identifying && identifying->failCoreInitializationOnServiceInitializationFail) {
        failCore_ = *identifying->failCoreInitializationOnServiceInitializationFail;
    }
}

// Decides whether a type named in a dependency list means this service. The comparison is exact:
// naming some other base of the class does not match, unless that type is declared obsolete.
bool CoreServiceInitializer::Matches(const engine::TypeInfo& type) const {
    if (serviceType_ && type.type == serviceType_->type) return true;
    if (type.type == identifyingType_) return true;
    const ServiceDeclaration* declaration = ServiceDeclarations::Find(type.type);
    // An obsolete type is matched by inheritance in either direction: it may derive from the
    // identifying type, or the identifying type may derive from it. Dependency lists that still
    // use the old type therefore find the service.
    if (declaration && declaration->obsolete) {
        const engine::TypeInfo* identifying = ServiceIdentifyingTypeInfo();
        return type.IsA(identifyingType_) || (identifying && identifying->IsA(type.type));
    }
    return false;
}

// Makes the service once; later calls return true while the instance exists. On failure the
// instance stays empty, which StartService later reports as a failed start, so callers may ignore
// the result.
bool CoreServiceInitializer::CreateServiceInstance() {
    if (instance_) return true;
    if (!serviceType_) return false;
    // The allowlist: a registered, concrete service class that implements its interface.
    if (!serviceType_->IsA(std::type_index(typeid(ICoreService))) || !serviceType_->create) {
        Log::ErrorFormat("'{0}' is not a service class that can be created. Invalid 'Services Facade Config'.",
                         serviceType_->fullName);
        return false;
    }
    if (!serviceType_->IsA(identifyingType_)) {
        Log::ErrorFormat("'{0}' is not an implementation of '{1}'. Invalid 'Services Facade Config'.",
                         serviceType_->fullName, engine::Types::FullName(identifyingType_));
        return false;
    }
    instance_ = engine::Types::Create<ICoreServiceBase>(serviceType_->fullName);
    if (!instance_) return false;
    // This cast decides how the service is run. Null means a synchronous service whose outcome is
    // read right after the call; otherwise the outcome arrives through events. The pointer does
    // not own anything and is valid only as long as instance_.
    asyncService_ = dynamic_cast<IAsyncCoreService*>(instance_.get());
    if (asyncService_) {
        // The flag is set before the callback because the callback goes on to the next service.
        // Exchanging the slot with null first means that a repeated event updates the flag but
        // does not advance the start twice.
        auto finishStart = [this](bool result) {
            isServiceInitialized_ = result;
            if (auto callback = std::exchange(startCallback_, nullptr)) callback(result);
        };
        // The handlers capture this wrapper's address, so it must stay in place. Sorting moves
        // only the unique_ptr that owns it. Each event is stored with its token so that the
        // handler can be removed later.
        subscriptions_.emplace_back(&asyncService_->InitializationSucceeded(),
                                    asyncService_->InitializationSucceeded().Add([finishStart] { finishStart(true); }));
        subscriptions_.emplace_back(&asyncService_->InitializationFailed(),
                                    asyncService_->InitializationFailed().Add([finishStart] { finishStart(false); }));
        subscriptions_.emplace_back(&asyncService_->Deinitialized(), asyncService_->Deinitialized().Add([this] {
            isServiceInitialized_ = false;
            if (auto callback = std::exchange(stopCallback_, nullptr)) callback();
        }));
    }
    return true;
}

// The order matters: handlers are removed while the events still exist, then the borrowed pointer
// is dropped, then the instance is destroyed. Waiting callbacks are discarded without being
// called.
void CoreServiceInitializer::ClearServiceInstance() {
    for (auto& [event, token] : subscriptions_) event->Remove(token);
    subscriptions_.clear();
    asyncService_ = nullptr;
    instance_.reset();
    isServiceInitialized_ = false;
    startCallback_ = nullptr;
    stopCallback_ = nullptr;
}

TypeCoreServiceInitializer::TypeCoreServiceInitializer(const engine::TypeInfo& serviceType)
    : CoreServiceInitializer(serviceType.type) {
    // The identifying type is the first declared identifying interface among the class's
    // bases, else the class itself.
    std::vector<const engine::TypeInfo*> pending{&serviceType};
    // A base reachable along several paths is examined once. Bases are queued, so nearer levels
    // are searched first: for a class with bases A and B, where B is identifying and A merely
    // derives from an identifying type, B is chosen.
    std::set<std::type_index> seen;
    while (!pending.empty()) {
        const engine::TypeInfo* current = pending.front();
        pending.erase(pending.begin());
        for (const auto& base : current->bases) {
            if (!seen.insert(base.type).second) continue;
            const ServiceDeclaration* declaration = ServiceDeclarations::Find(base.type);
            if (declaration && declaration->serviceIdentifyingType) {
                SetIdentifyingType(base.type);
                // Emptying the queue ends the outer loop, while the break ends the inner one. The
                // first match is final.
                pending.clear();
                break;
            }
            // The declaration of an unregistered base is still checked above, but its own bases
            // are unknown and the search does not go past it.
            if (const engine::TypeInfo* info = engine::Types::Find(base.type)) pending.push_back(info);
        }
    }
    // Comes after the search because SetServiceType reads the identifying type to pick the failure
    // rule.
    SetServiceType(&serviceType);
}

TypeConfigurableCoreServiceInitializer::TypeConfigurableCoreServiceInitializer(const engine::TypeInfo& serviceInterface,
                                                                               const Config& config)
    : CoreServiceInitializer(serviceInterface.type), interface_(serviceInterface), config_(config) {}

// Turns the configured class name into a service class and has three outcomes: wanted with a
// class, wanted without one (the start of this service will fail), or not wanted, in which case
// BuildInitializers leaves the service out. It must run before IsWanted is asked.
void TypeConfigurableCoreServiceInitializer::Initialize() {
    const ServiceDeclaration* declaration = ServiceDeclarations::Find(interface_.type);
    if (!declaration || !declaration->serviceTypeKey) {
        Log::ErrorFormat("Cannot Initialize Service of type {0}. No 'ServiceTypeKeyAttribute' found on it.",
                         interface_.fullName);
        return;
    }
    const std::string configured = config_.GetString(declaration->serviceTypeKey->typeKey);
    if (!configured.empty()) {
        // A named class is wanted: when it is unknown or not a service of this interface, the
        // service's start fails rather than some other class being made in its place.
        wanted_ = true;
        const engine::TypeInfo* type = engine::Types::Find(configured);
        if (!type) {
            Log::ErrorFormat(
                "The reflected type {0} was not found in Assembly. This might have happened because of namespace "
                "change. Please verify your 'Services Facade Config'",
                configured);
            return;
        }
        if (!type->IsA(std::type_index(typeid(ICoreService))) || !type->IsA(interface_.type) || !type->create) {
            Log::ErrorFormat("'{0}' is not an implementation of '{1}'. Invalid 'Services Facade Config'.", configured,
                             interface_.fullName);
            return;
        }
        SetServiceType(type);
        return;
    }
    // An empty value takes the default class; a default that this program lacks is silent.
    const std::string& fallback = declaration->serviceTypeKey->defaultType;
    // Returning before wanted_ is set makes the service absent rather than failed, so it cannot
    // fail the core by itself.
    if (fallback.empty()) return;
    const engine::TypeInfo* type = engine::Types::Find(fallback);
    if (!type || !type->IsA(std::type_index(typeid(ICoreService))) || !type->IsA(interface_.type) || !type->create)
        return;
    wanted_ = true;
    SetServiceType(type);
}

// ---- 2. CoreInitializer -------------------------------------------------------------------------

CoreInitializer::CoreInitializer(Options options) : options_(std::move(options)) {
    // The name is used in the log lines for the end of a start and the beginning of a stop, so an
    // empty one is refused at construction.
    if (options_.coreName.empty()) throw std::invalid_argument("coreClassType");
}

// Pending callbacks hold their own reference to the alive flag. It is cleared first so that a
// callback fired while the services are being destroyed returns without touching this object.
CoreInitializer::~CoreInitializer() {
    *alive_ = false;
    // Instances go in reverse start order, as they would at a stop.
    while (!initializers_.empty()) initializers_.pop_back();
}

// Loads once and keeps the result until FinishDeinitialization drops it. With no loader, or a
// loader that returns null, an empty configuration takes its place, so later code can use config_
// without a null check.
void CoreInitializer::InitializeLocalConfig() {
    if (config_) return;
    config_ = options_.loadConfig ? options_.loadConfig() : nullptr;
    if (!config_) config_ = std::make_shared<Config>();
    facadeConfig_ = config_->GetConfigNode<ServicesFacadeConfigNode>(ServicesFacadeConfigNode::ConfigKey);
}

const ServicesFacadeConfigNode& CoreInitializer::FacadeConfig() {
    InitializeLocalConfig();
    return *facadeConfig_;
}

void CoreInitializer::Initialize(std::function<void(bool)> callback) {
    if (isInitialized_) {
        Log::Warning("Core is already initialized. Cannot initialize it again until it's deinitialized.");
        return;
    }
    if (isInitializing_) {
        Log::Warning(
            "Core is in process of initialization. Cannot Initialize it again until current initialization process "
            "fails or until it's deinitialized.");
        return;
    }
    // Set before any outside code runs: a nested Initialize call is then refused, and the
    // callbacks below check this flag before they continue.
    isInitializing_ = true;
    startCallback_ = std::move(callback);
    // The handler from the previous stop was kept alive because that stop finished inside the
    // handler's own callback. It can be released now.
    retiredRemoteConfigHandler_.reset();
    InitializeLocalConfig();

    if (options_.useRemoteConfigHandler) {
        CreateRemoteConfigHandler();
        // The services wait only when the handler can be awaited and the configuration asks for
        // it. Otherwise the handler is started without a callback and the services start straight
        // away.
        if (remoteConfigHandler_ && remoteConfigHandler_->IsAwaitable() && facadeConfig_->waitForRemoteConfig) {
            // InitializeServices takes a new generation before it starts the first service, so a
            // second call from the handler, or one left over from an earlier start, no longer
            // matches and is ignored.
            const std::uint64_t generation = generation_;
            auto alive = alive_;
            remoteConfigHandler_->Initialize([this, alive, generation] {
                if (*alive && generation == generation_ && isInitializing_) InitializeServices();
            });
            return;
        }
        if (remoteConfigHandler_) remoteConfigHandler_->Initialize(nullptr);
    }
    InitializeServices();
}

// Keeps a handler that already exists. An empty name means that none is used, and an unusable name
// is logged; in both cases the start goes on without a handler.
void CoreInitializer::CreateRemoteConfigHandler() {
    if (remoteConfigHandler_) return;
    const std::string& name = facadeConfig_->remoteConfigHandlerTypeName;
    if (name.empty()) return;
    const engine::TypeInfo* type = engine::Types::Find(name);
    if (!type || !type->IsA(std::type_index(typeid(IRemoteConfigHandler))) || !type->create) {
        Log::ErrorFormat("'{0}' is not a remote configuration handler that can be created.", name);
        return;
    }
    remoteConfigHandler_ = engine::Types::Create<IRemoteConfigHandler>(type->fullName);
}

// Plain text comparison, not a namespace check: the prefix "Mirelo::In" would admit
// "Mirelo::Input::X" as well. An empty prefix admits every type, an empty list none.
bool CoreInitializer::InScan(const engine::TypeInfo& type) const {
    for (const std::string& prefix : options_.scanNamespaces) {
        if (type.fullName.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Collects the services to run and leaves them sorted in initializers_. The wrappers of an earlier
// run are discarded first, so each start works with new instances. False means that a dependency
// cycle or a required service set up wrongly was found.
bool CoreInitializer::BuildInitializers() {
    initializers_.clear();
    coreServiceTypes_.clear();
    properties_.clear();

    std::vector<const engine::TypeInfo*> scanned;
    for (const engine::TypeInfo* type : engine::Types::InheritingFrom<ICoreService>()) {
        if (InScan(*type)) scanned.push_back(type);
    }
    // The rank is the position of the first matching entry. Entries containing "::" are compared
    // with the full name, others with the short name. For the order {"A", "N::B"}, X::A gets 0,
    // N::B gets 1 and an unlisted type gets 2, after both.
    const auto rank = [this](const engine::TypeInfo* type) {
        const auto& order = options_.registryOrder;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const bool qualified = order[i].find("::") != std::string::npos;
            if (order[i] == (qualified ? type->fullName : type->shortName)) return i;
        }
        return order.size();
    };
    // The sort must be stable: types of equal rank, such as all unlisted ones, keep the order in
    // which the engine returned them.
    std::stable_sort(scanned.begin(), scanned.end(),
                     [&](const engine::TypeInfo* a, const engine::TypeInfo* b) { return rank(a) < rank(b); });

    std::vector<const engine::TypeInfo*> configurable;
    for (const engine::TypeInfo* type : scanned) {
        const ServiceDeclaration* declaration = ServiceDeclarations::Find(type->type);
        if (declaration && declaration->serviceTypeKey) configurable.push_back(type);
    }

    std::vector<std::unique_ptr<CoreServiceInitializer>> configured;
    for (const engine::TypeInfo* type : configurable) {
        auto initializer = std::make_unique<TypeConfigurableCoreServiceInitializer>(*type, *config_);
        initializer->Initialize();
        // Recorded even when the service turns out not to be wanted. DependenciesOf matches these
        // types against the existing wrappers, so an absent service simply matches nothing.
        coreServiceTypes_.push_back(type->type);
        if (initializer->IsWanted()) configured.push_back(std::move(initializer));
    }

    for (const engine::TypeInfo* type : scanned) {
        if (type->isAbstract || !type->create) continue;
        // Implementations of a configurable interface are skipped here, because only the class
        // selected by the configuration may run for it. Every other concrete class in the scan
        // gets a wrapper.
        const bool isConfigurable = std::any_of(configurable.begin(), configurable.end(),
                                                [&](const engine::TypeInfo* c) { return type->IsA(c->type); });
        if (!isConfigurable) initializers_.push_back(std::make_unique<TypeCoreServiceInitializer>(*type));
    }
    // Configured services join the list behind the plain ones. Sorting keeps this list order
    // except where a dependency pulls a service forward.
    for (auto& initializer : configured) initializers_.push_back(std::move(initializer));
    return SortInitializers();
}

// Lists the services that must start before the item. With only the "after" list or only the
// required list, that list is used; with both, their union. With neither, the item follows the
// configurable services. A list that is set but empty means no dependencies. Required types are
// also checked for exactly one match each.
std::vector<CoreServiceInitializer*> CoreInitializer::DependenciesOf(const CoreServiceInitializer& item,
                                                                     bool& impossible) const {
    std::vector<CoreServiceInitializer*> dependencies;
    auto add = [&](CoreServiceInitializer* other) {
        // A service never becomes its own dependency, and one matched by several types is listed
        // once.
        if (other != &item && std::find(dependencies.begin(), dependencies.end(), other) == dependencies.end())
            dependencies.push_back(other);
    };
    // The walk goes over the initializers in list order and, for each, over the declared types
    // in order: the dependencies (and so the start order) follow the list, not the declaration.
    auto addMatching = [&](const std::vector<const engine::TypeInfo*>& types) {
        for (const auto& other : initializers_) {
            for (const engine::TypeInfo* type : types) {
                if (other->Matches(*type)) add(other.get());
            }
        }
    };
    // Unknown names are dropped without a message. For the "after" list this makes the entry
    // optional; for the required list the check further down finds the name missing.
    auto typesNamed = [](const std::vector<std::string>& names) {
        std::vector<const engine::TypeInfo*> types;
        for (const std::string& name : names) {
            if (const engine::TypeInfo* type = engine::Types::Find(name)) types.push_back(type);
        }
        return types;
    };

    const auto& required = item.RequiredServices();
    const auto& after = item.InitializeAfterServices();
    if (after) {
        addMatching(typesNamed(*after));
        if (!required) return dependencies;
    }
    if (required) {
        addMatching(typesNamed(*required));
    } else {
        std::vector<const engine::TypeInfo*> coreTypes;
        for (std::type_index coreType : coreServiceTypes_) {
            if (const engine::TypeInfo* type = engine::Types::Find(coreType)) coreTypes.push_back(type);
        }
        addMatching(coreTypes);
        return dependencies;
    }

    // Each required name must match exactly one dependency. None makes it missing; two, say A and
    // B for IFoo, give the line "'IFoo': A, B" among the redundant ones.
    std::vector<std::string> missing;
    std::vector<std::string> redundant;
    for (const std::string& name : *required) {
        const engine::TypeInfo* type = engine::Types::Find(name);
        std::vector<std::string> matching;
        if (type) {
            for (CoreServiceInitializer* dependency : dependencies) {
                if (dependency->Matches(*type)) matching.push_back(NameOf(dependency->ServiceType()));
            }
        }
        if (matching.empty()) {
            missing.push_back(name);
        } else if (matching.size() > 1) {
            std::string line = "'" + name + "':";
            for (std::size_t i = 0; i < matching.size(); ++i) line += (i == 0 ? " " : ", ") + matching[i];
            redundant.push_back(line);
        }
    }
    if (!missing.empty() || !redundant.empty()) {
        // Only a flag is set, so SortInitializers goes on to the remaining services and their
        // problems are logged in the same run.
        impossible = true;
        Log::Error([&] {
            std::string text = "Cannot Initialize Core. Services required by '" + item.ToString() +
                               "' are not set up correctly.";
            if (!missing.empty()) {
                text += "\nMissing required services: ";
                for (std::size_t i = 0; i < missing.size(); ++i) text += (i == 0 ? "'" : "', '") + missing[i];
                text += "'";
            }
            if (!redundant.empty()) {
                text += "\nRedundant implementations found of required service types:";
                for (const std::string& line : redundant) text += "\n" + line;
            }
            text +=
                "\nCheck Service Facade Config Node, install missing services or remove redundant implementations of "
                "services.";
            return text;
        });
    }
    return dependencies;
}

// Depth-first topological sort: each service is appended after its dependencies. For the list A,
// B, C where A depends on C, visiting A appends C and then A, and B follows, giving C, A, B.
bool CoreInitializer::SortInitializers() {
    bool impossible = false;
    std::map<const CoreServiceInitializer*, std::vector<CoreServiceInitializer*>> dependencies;
    for (const auto& item : initializers_) dependencies[item.get()] = DependenciesOf(*item, impossible);

    std::set<const CoreServiceInitializer*> visited;
    std::set<const CoreServiceInitializer*> appended;
    std::vector<CoreServiceInitializer*> sorted;
    const CoreServiceInitializer* cycleAt = nullptr;
    std::function<void(CoreServiceInitializer*)> visit = [&](CoreServiceInitializer* item) {
        if (cycleAt) return;
        // Visited but not yet appended means that the item is still waiting for its own
        // dependencies further up the call chain, which is a cycle. An appended item was merely
        // reached a second time.
        if (visited.count(item)) {
            if (!appended.count(item)) cycleAt = item;
            return;
        }
        visited.insert(item);
        for (CoreServiceInitializer* dependency : dependencies[item]) visit(dependency);
        if (cycleAt) return;
        appended.insert(item);
        sorted.push_back(item);
    };
    for (const auto& item : initializers_) visit(item.get());

    // InitializeServices reads this flag to tell a cycle, after which a start may be tried again,
    // from a wrong set of required services.
    cyclic_ = cycleAt != nullptr;
    if (cycleAt) {
        const std::string inner = "Cyclic dependency found on item '" + cycleAt->ToString() + "'";
        Log::ErrorFormat(
            "Core initialization failed. Cyclic dependency between services found. Details can be found in inner "
            "exception:\n'{0}'",
            inner);
        return false;
    }

    // Ownership moves into the new list in sorted order. The slots moved from become null and
    // cannot match a later item.
    std::vector<std::unique_ptr<CoreServiceInitializer>> reordered;
    reordered.reserve(initializers_.size());
    for (CoreServiceInitializer* item : sorted) {
        for (auto& owned : initializers_) {
            if (owned.get() == item) reordered.push_back(std::move(owned));
        }
    }
    initializers_ = std::move(reordered);
    return !impossible;
}

void CoreInitializer::InitializeServices() {
    // Comes before the services are built, so that the diagnostics settings are in place when
    // their constructors run.
    if (options_.configureDiagnostics) Exceptions::Initialize(config_->GetPropertyTree("diagnostics"));

    if (!BuildInitializers()) {
        initializers_.clear();
        if (cyclic_) {
            // Nothing was created: the start can be tried again once the declarations are mended.
            FinishInitialization(false);
            return;
        }
        // A missing or doubled required service: the failure goes to the caller, and the core
        // stays in its starting state, so that later starts are refused rather than run into the
        // same broken service set again.
        if (auto callback = std::exchange(startCallback_, nullptr)) callback(false);
        return;
    }

    for (const auto& initializer : initializers_) {
        // Instances are made for the whole list before the first start, so a service can look up
        // another that has not started yet. For a shared identifying type, the first in start
        // order keeps the entry in properties_.
        initializer->CreateServiceInstance();
        if (initializer->ServiceInstance() && !properties_.count(initializer->ServiceIdentifyingType())) {
            properties_[initializer->ServiceIdentifyingType()] = initializer->ServiceInstance();
        }
    }
    StartService(0, ++generation_);
}

// Starts the service at the index; an index past the end means that the start has succeeded. A
// synchronous service leads into the next one within the same call, while an asynchronous one
// returns here and continues from its event.
void CoreInitializer::StartService(std::size_t index, std::uint64_t generation) {
    if (generation != generation_ || !isInitializing_) return;
    if (index >= initializers_.size()) {
        FinishInitialization(true);
        return;
    }
    currentServiceIndex_ = index;
    CoreServiceInitializer& initializer = *initializers_[index];
    auto alive = alive_;
    auto onResult = [this, alive, index, generation](bool result) {
        if (*alive) OnServiceResult(index, generation, result);
    };
    if (initializer.IsServiceInitialized()) {
        onResult(true);
        return;
    }
    const std::string shortName = engine::Types::ShortName(initializer.ServiceIdentifyingType());
    ICoreServiceBase* instance = initializer.ServiceInstance();
    if (!instance) {
        onResult(false);
        return;
    }
    std::string error;
    if (IAsyncCoreService* async = initializer.AsyncService()) {
        // Set before the call because the service may raise its event while Initialize is still
        // running.
        initializer.startCallback_ = onResult;
        Log::Info("Will initialize service asynchronously: " + shortName);
        if (!Guarded([&] { async->Initialize(); }, error)) {
            Log::ErrorFormat("Exception while generating config:\n{0}", error);
            // If the service reported an outcome before it threw, the slot is already empty and
            // the failure is not passed on a second time.
            if (auto callback = std::exchange(initializer.startCallback_, nullptr)) callback(false);
        }
        return;
    }
    if (initializer.ServiceType() && initializer.ServiceType()->shortName != "EditorLoggerConfiguratorService")
        Log::Info("Will initialize service synchronously: " + shortName);
    if (!Guarded([&] { instance->Initialize(); }, error)) {
        Log::ErrorFormat("Exception while generating config:\n{0}", error);
        onResult(false);
        return;
    }
    // A synchronous service raises no event, so its own state after the call is the outcome.
    // Returning without an exception is not enough to count as started.
    initializer.isServiceInitialized_ = instance->IsInitialized();
    onResult(initializer.isServiceInitialized_);
}

// Names are resolved to types and compared exactly, so a class derived from an ignored one is not
// covered. Names that do not resolve are skipped, and a service without a class cannot be ignored.
bool CoreInitializer::IsIgnoredFailure(const engine::TypeInfo* serviceType) {
    if (!serviceType) return false;
    for (const std::string& name : facadeConfig_->ignoredInitializationFailureTypes) {
        const engine::TypeInfo* ignored = engine::Types::Find(name);
        if (ignored && ignored->type == serviceType->type) return true;
    }
    return false;
}

void CoreInitializer::OnServiceResult(std::size_t index, std::uint64_t generation, bool result) {
    if (generation != generation_ || !isInitializing_ || index >= initializers_.size()) return;
    CoreServiceInitializer& initializer = *initializers_[index];
    const std::string className = initializer.ServiceType()
                                      ? initializer.ServiceType()->fullName
                                      : engine::Types::FullName(initializer.ServiceIdentifyingType());
    Log::InfoFormat("Initialize service of type '{0}'", className);
    // A failure ends the start only when the service's failure rule says so and its class is not
    // on the ignore list. Otherwise the start moves on to the next service as if this one had
    // succeeded.
    if (!result && initializer.FailCoreInitializationOnServiceInitializationFail() &&
        !IsIgnoredFailure(initializer.ServiceType())) {
        Log::ErrorFormat("Core initialization failed. Service that failed to initialize is '{0}'", className);
        FinishInitialization(false);
        return;
    }
    StartService(index + 1, generation);
}

// The flags and the generation are updated before the callback runs, so the callback sees the
// final state and may itself begin a stop or, after a failure, another start.
void CoreInitializer::FinishInitialization(bool result) {
    Log::InfoFormat("'{0}' initialization finished with {1}.", options_.coreName, result ? "success" : "failure");
    isInitializing_ = false;
    isInitialized_ = result;
    currentServiceIndex_ = 0;
    ++generation_;
    if (auto callback = std::exchange(startCallback_, nullptr)) callback(result);
}

void CoreInitializer::Deinitialize(std::function<void()> callback, bool clearServiceInstances) {
    if (!isInitialized_) {
        Log::Warning("Cannot start deinitialization process until Core is initialized.");
        return;
    }
    // isInitialized_ stays true until the stop has finished, so the check above does not catch a
    // second request made meanwhile.
    if (isDeinitializing_) {
        Log::Warning(
            "Core is being deinitialized. Cannot start another deinitialization process until current one is "
            "finished.");
        return;
    }
    isDeinitializing_ = true;
    stopCallback_ = std::move(callback);
    clearOnStop_ = clearServiceInstances;
    Log::InfoFormat("Deinitializing Core class of type '{0}'", options_.coreName);
    // The size is converted to a signed type first: an empty list then gives -1, and the stop goes
    // straight to the remote configuration handler.
    StopService(static_cast<std::ptrdiff_t>(initializers_.size()) - 1, ++generation_);
}

// Stops the service at the index and continues downwards. Having an instance is what counts, so
// services whose start failed are stopped too.
void CoreInitializer::StopService(std::ptrdiff_t index, std::uint64_t generation) {
    if (generation != generation_ || !isDeinitializing_) return;
    // Services without an instance are skipped in a loop rather than by recursion.
    while (index >= 0 && !initializers_[static_cast<std::size_t>(index)]->ServiceInstance()) --index;
    if (index < 0) {
        StopRemoteConfigHandler(generation);
        return;
    }
    CoreServiceInitializer& initializer = *initializers_[static_cast<std::size_t>(index)];
    Log::InfoFormat("Deinitialize service of type '{0}'", NameOf(initializer.ServiceType()));
    auto alive = alive_;
    auto next = [this, alive, index, generation] {
        if (*alive) StopService(index - 1, generation);
    };
    std::string error;
    if (IAsyncCoreService* async = initializer.AsyncService()) {
        // Stored before the call for the same reason as at a start: the service may raise
        // Deinitialized from within Deinitialize.
        initializer.stopCallback_ = next;
        if (!Guarded([&] { async->Deinitialize(); }, error)) {
            Log::ErrorFormat("Exception while deinitializing service:\n{0}", error);
            if (auto callback = std::exchange(initializer.stopCallback_, nullptr)) callback();
        }
        return;
    }
    // A service that throws is logged and the stop continues, so the remaining services still get
    // their turn.
    if (!Guarded([&] { initializer.ServiceInstance()->Deinitialize(); }, error))
        Log::ErrorFormat("Exception while deinitializing service:\n{0}", error);
    initializer.isServiceInitialized_ = false;
    next();
}

void CoreInitializer::StopRemoteConfigHandler(std::uint64_t generation) {
    if (!remoteConfigHandler_) {
        FinishDeinitialization();
        return;
    }
    auto alive = alive_;
    remoteConfigHandler_->Deinitialize([this, alive, generation] {
        if (!*alive || generation != generation_ || !isDeinitializing_) return;
        // The handler is set aside rather than destroyed because this code runs inside its
        // callback. The move also leaves the slot empty, so the next start creates a new handler.
        retiredRemoteConfigHandler_ = std::move(remoteConfigHandler_);
        FinishDeinitialization();
    });
}

// Last step of a stop. Services are destroyed before the configuration is released. When instances
// are to be kept, they and their lookup entries remain until the next start rebuilds the list.
void CoreInitializer::FinishDeinitialization() {
    if (clearOnStop_) {
        for (auto it = initializers_.rbegin(); it != initializers_.rend(); ++it) (*it)->ClearServiceInstance();
        properties_.clear();
    }
    if (options_.configureDiagnostics) Exceptions::Deinitialize();
    facadeConfig_.reset();
    config_.reset();
    if (options_.dropConfig) options_.dropConfig();
    if (clearOnStop_) initializers_.clear();
    isInitialized_ = false;
    isDeinitializing_ = false;
    ++generation_;
    // Called last, with the flags reset and the configuration gone, so that a new start can be
    // made from inside the callback.
    if (auto callback = std::exchange(stopCallback_, nullptr)) callback();
}

}  // namespace Mirelo
