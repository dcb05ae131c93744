/*
 * Ties the configuration document to the logger. Initialization subscribes to the document's
 * update event and registers a loader, which the logger's factory call creates. An update of the
 * node then travels from the event through registeredLoader to the loader, which has the logger
 * swap configurations. The subscription ends with the service, while the loader stays registered.
 */
#include "publisher/core/logging/LoggerConfiguratorService.h"

#include <atomic>
#include <string>

#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/ServiceDeclarations.h"

ENGINE_REGISTER(Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::FilteredLoggerConfigurator::LoggerConfiguratorService, Mirelo::AsyncCoreService,
                Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService);

MIRELO_DECLARE_SERVICE(Mirelo::FilteredLoggerConfigurator::ILoggerConfiguratorService,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/loggerConfiguratorServiceType",
                                    "Mirelo.FilteredLoggerConfigurator.LoggerConfiguratorService")
                           .FailCoreOnFailure());
MIRELO_DECLARE_SERVICE(Mirelo::FilteredLoggerConfigurator::LoggerConfiguratorService,
                       Mirelo::ServiceDeclaration().RequiredServices({}));

namespace Mirelo::FilteredLoggerConfigurator {

namespace {

// The loader lives inside the logger, which lives for the whole run; it is registered once,
// however often the service starts, and this pointer names it for patch notifications.
std::atomic<LoggerConfiguratorLoader*> registeredLoader{nullptr};
// Separate from the pointer, which stays null until the factory below has run.
std::atomic<bool> loaderRegistered{false};

void RegisterLoaderOnce() {
    // exchange returns the previous value, so only the first caller goes on, even if two threads
    // arrive together.
    if (loaderRegistered.exchange(true)) return;
    Log::RegisterLoader([] {
        auto loader = std::make_unique<LoggerConfiguratorLoader>(&LoggerConfiguratorService::ReadNode);
        // Taken before the move, which leaves the local pointer empty.
        registeredLoader = loader.get();
        return std::unique_ptr<FilteredLogger::ILoggerOutputConfigLoader>(std::move(loader));
    });
}

}  // namespace

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorService::ReadNode() {
    return ConfigTools::LoadConfig()->GetConfigNode<LoggerConfiguratorConfigNode>();
}

LoggerConfiguratorService::~LoggerConfiguratorService() { Unsubscribe(); }

void LoggerConfiguratorService::OnInitialize(InitializeCallback done) {
    std::shared_ptr<Config> config = ConfigTools::LoadConfig();
    node_ = config->GetConfigNode<LoggerConfiguratorConfigNode>();
    // A repeated start drops the earlier subscription, so one update is not handled twice.
    Unsubscribe();
    subscribedConfig_ = config;
    // The handler captures nothing from the service. An update that comes before the loader exists
    // is ignored, and the loader reads the node when it loads.
    nodeUpdated_ = config->NodeUpdatedExternally.Add([](const std::string& key) {
        if (key != LoggerConfiguratorConfigNode::TypeName) return;
        if (LoggerConfiguratorLoader* loader = registeredLoader.load()) loader->NodeUpdatedExternally();
    });
    RegisterLoaderOnce();
    done(true);
}

void LoggerConfiguratorService::OnDeinitialize(DeinitializeCallback done) {
    Unsubscribe();
    done();
}

void LoggerConfiguratorService::Unsubscribe() {
    // The document may already be gone, and then there is nothing to remove. Clearing both members
    // lets the destructor call this again after OnDeinitialize.
    if (auto config = subscribedConfig_.lock()) config->NodeUpdatedExternally.Remove(nodeUpdated_);
    subscribedConfig_.reset();
    nodeUpdated_ = {};
}

}  // namespace Mirelo::FilteredLoggerConfigurator
