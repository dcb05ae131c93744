#pragma once
// The declarations that a service class or interface carries: which services it needs, which
// it starts after, by which interface it is known, where the configuration names its class,
// and whether its failure fails the whole core.
//
//     MIRELO_DECLARE_SERVICE(Mirelo::ComponentHostService,
//         Mirelo::ServiceDeclaration().InitializeAfterServices({"Mirelo::ILoggerConfiguratorService"}));
//
// Types are named by their registered full names ("A::B::C" or "A.B.C"), so that a service can
// name an interface that this program does not contain: such a name matches no service. A
// declaration is made once, at namespace scope in the type's .cpp, beside its ENGINE_REGISTER.

#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace Mirelo {

struct ServiceTypeKey {
    // A "/"-separated path into the configuration holding the class name to use.
    std::string typeKey;
    // The class used when that value is empty; may name a class that is absent.
    std::string defaultType;
};

struct ServiceDeclaration {
    // Absent means "not declared", which is not the same as an empty list.
    std::optional<std::vector<std::string>> requiredServices;
    std::optional<std::vector<std::string>> initializeAfterServices;
    // The older spellings, read only when the newer declaration is absent.
    std::optional<std::vector<std::string>> requiredModules;
    std::optional<std::vector<std::string>> initializeAfterModules;
    // On an interface: the interface by which a service is known.
    bool serviceIdentifyingType = false;
    // On an interface: the service is configurable.
    std::optional<ServiceTypeKey> serviceTypeKey;
    std::optional<bool> failCoreInitializationOnServiceInitializationFail;
    // An obsolete type still matches requirements through its relatives.
    bool obsolete = false;

    ServiceDeclaration& RequiredServices(std::vector<std::string> types) {
        requiredServices = std::move(types);
        return *this;
    }
    ServiceDeclaration& InitializeAfterServices(std::vector<std::string> types) {
        initializeAfterServices = std::move(types);
        return *this;
    }
    ServiceDeclaration& RequiredModules(std::vector<std::string> types) {
        requiredModules = std::move(types);
        return *this;
    }
    ServiceDeclaration& InitializeAfterModules(std::vector<std::string> types) {
        initializeAfterModules = std::move(types);
        return *this;
    }
    ServiceDeclaration& IdentifyingType() {
        serviceIdentifyingType = true;
        return *this;
    }
    ServiceDeclaration& TypeKey(std::string typeKey, std::string defaultType) {
        serviceTypeKey = ServiceTypeKey{std::move(typeKey), std::move(defaultType)};
        return *this;
    }
    ServiceDeclaration& FailCoreOnFailure(bool value = true) {
        failCoreInitializationOnServiceInitializationFail = value;
        return *this;
    }
    ServiceDeclaration& Obsolete() {
        obsolete = true;
        return *this;
    }

    // The required list, falling back to the older spelling.
    const std::optional<std::vector<std::string>>& Required() const {
        return requiredServices ? requiredServices : requiredModules;
    }
    const std::optional<std::vector<std::string>>& InitializeAfter() const {
        return initializeAfterServices ? initializeAfterServices : initializeAfterModules;
    }
};

class ServiceDeclarations {
public:
    // A later declaration of the same type replaces the earlier one.
    static void Declare(std::type_index type, ServiceDeclaration declaration);
    // None when the type declares nothing.
    static const ServiceDeclaration* Find(std::type_index type);
};

namespace detail {
struct ServiceDeclarationRegistration {
    ServiceDeclarationRegistration(std::type_index type, ServiceDeclaration declaration) {
        ServiceDeclarations::Declare(type, std::move(declaration));
    }
};
}  // namespace detail

}  // namespace Mirelo

#define MIRELO_SERVICE_CONCAT_(a, b) a##b
#define MIRELO_SERVICE_CONCAT(a, b) MIRELO_SERVICE_CONCAT_(a, b)
#define MIRELO_DECLARE_SERVICE(Type, ...)                                                             \
    static const ::Mirelo::detail::ServiceDeclarationRegistration MIRELO_SERVICE_CONCAT(               \
        mireloServiceDeclaration_, __LINE__) {                                                        \
        std::type_index(typeid(Type)), __VA_ARGS__                                                    \
    }
