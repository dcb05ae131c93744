/*
 * Declares records whose member initializers are the defaults and whose Fields templates tie
 * document names to members. Config picks the sub-tree by ConfigKey, creates the node and lets the
 * deserializer walk Fields; when the sub-tree is missing, the node is handed out as constructed. A
 * patch walks the same list again on the live object, so a member left out of Fields is neither
 * read nor patched. That holds for useThisConfig and isUpToDateWithConfig of the base, which no
 * list here names.
 */
#pragma once
// The configuration nodes that the core itself reads.
//
//   ServicesFacadeConfigNode    "servicesFacade": how the core starts and which classes the
//                               configurable services use
//   DiagnosticsConfig           "diagnostics": the error policy
//   PluginsRemoteHandlerConfig  "PluginsRemoteHandlerConfig": where remote patches come from
//   ActivityConfig              "activityConfig"

#include <string>
#include <vector>

#include "publisher/core/config/ConfigNode.h"

namespace Mirelo {

// One class name per configurable service; empty means the interface's default class.
struct ServicesConfig {
    std::string assetsServiceType;
    std::string advertsServiceType;
    std::string audioServiceType;
    std::string dataServiceType;
    std::string localizationServiceType;
    std::string loggerConfiguratorServiceType;
    std::string pluginsServiceType;
    std::string stateServiceType;
    std::string storeServiceType;
    std::string dateTimeServiceType;
    std::string inputServiceType;
    std::string uiModuleType;
    std::string activityModuleType;
    std::string componentHostServiceType;

    // The quoted names are the keys in the document. Renaming a member is harmless, but changing
    // its string stops existing documents and patches from reaching it.
    template <class V>
    void Fields(V& v) {
        v("assetsServiceType", assetsServiceType);
        v("advertsServiceType", advertsServiceType);
        v("audioServiceType", audioServiceType);
        v("dataServiceType", dataServiceType);
        v("localizationServiceType", localizationServiceType);
        v("loggerConfiguratorServiceType", loggerConfiguratorServiceType);
        v("pluginsServiceType", pluginsServiceType);
        v("stateServiceType", stateServiceType);
        v("storeServiceType", storeServiceType);
        v("dateTimeServiceType", dateTimeServiceType);
        v("inputServiceType", inputServiceType);
        v("uiModuleType", uiModuleType);
        v("activityModuleType", activityModuleType);
        v("componentHostServiceType", componentHostServiceType);
    }
};

class ServicesFacadeConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "servicesFacade";
    // Must match the class that PluginsRemoteConfigHandler.cpp registers under
    // IRemoteConfigHandler, with the namespace written in C++ form; renaming that class means
    // changing this text too.
    static constexpr const char* DefaultRemoteConfigHandlerTypeName = "Mirelo::PluginsRemoteConfigHandler";

    bool initializeCoreAutomatically = true;
    std::string remoteConfigHandlerTypeName = DefaultRemoteConfigHandlerTypeName;
    bool waitForRemoteConfig = false;
    ServicesConfig servicesConfig;
    std::vector<std::string> ignoredInitializationFailureTypes;

    // Returns the same constant that Config::KeyOf reads from the type, so a lookup by class and a
    // lookup by Key() reach one section.
    std::string Key() const override { return ConfigKey; }

    template <class V>
    void Fields(V& v) {
        v("initializeCoreAutomatically", initializeCoreAutomatically);
        v("remoteConfigHandlerTypeName", remoteConfigHandlerTypeName);
        v("waitForRemoteConfig", waitForRemoteConfig);
        // ServicesConfig has its own Fields list, so its names sit one level deeper, as in
        // servicesFacade/servicesConfig/audioServiceType.
        v("servicesConfig", servicesConfig);
        v("ignoredInitializationFailureTypes", ignoredInitializationFailureTypes);
    }
};

class DiagnosticsConfig : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "diagnostics";
    // Stays false when the document has no "diagnostics" section, because the node is then
    // default-constructed.
    bool throwExceptions = false;
    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("throwExceptions", throwExceptions);
    }
};

class PluginsRemoteHandlerConfig : public ConfigNode {
public:
    // Spelled like the class, unlike the camel-case keys of the other nodes here.
    static constexpr const char* ConfigKey = "PluginsRemoteHandlerConfig";
    // PluginsRemoteConfigHandler::Initialize tests this for empty and then makes no subscription.
    // It is read there once, so a later patch to it has no effect until Initialize runs again.
    std::string coreDiffKey = "CORE_CONFIG_DIFF";
    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("coreDiffKey", coreDiffKey);
    }
};

class ActivityConfig : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "activityConfig";
    // A value read from the "activityConfig" section, not the key of the section itself.
    std::string activityStateKey = "activity";
    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("activityStateKey", activityStateKey);
    }
};

}  // namespace Mirelo
