#pragma once
// The logger configurator service: hands the configuration's logger-configurator node to the
// logger, and hands it over again whenever a remote patch changes the node.

#include <memory>

#include "engine/core/Event.h"
#include "publisher/core/logging/LoggerConfiguratorConfigNode.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {
class Config;
}  // namespace Mirelo

namespace Mirelo::FilteredLoggerConfigurator {

class ILoggerConfiguratorService : public virtual ICoreService {
public:
    // The loaded node; none before the service has started.
    virtual std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const = 0;
};

class LoggerConfiguratorService : public AsyncCoreService, public ILoggerConfiguratorService {
public:
    LoggerConfiguratorService() = default;
    ~LoggerConfiguratorService() override;

    std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const override { return node_; }

    // The node as the logger's loader reads it: from the loaded configuration (loaded now when
    // none is), under the node's class name.
    static std::shared_ptr<LoggerConfiguratorConfigNode> ReadNode();

protected:
    void OnInitialize(InitializeCallback done) override;
    void OnDeinitialize(DeinitializeCallback done) override;

private:
    void Unsubscribe();

    std::shared_ptr<LoggerConfiguratorConfigNode> node_;
    std::weak_ptr<Mirelo::Config> subscribedConfig_;
    engine::Subscription nodeUpdated_;
};

}  // namespace Mirelo::FilteredLoggerConfigurator
