/*
 * Reads the PluginsRemoteHandlerConfig node and, when its coreDiffKey is not empty, holds one
 * subscription to Core's InitializationSucceeded until Deinitialize or the destructor releases it;
 * done is called before Initialize returns and does not wait for that event.
 */
#include "publisher/core/config/PluginsRemoteConfigHandler.h"

#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/config/CoreConfigNodes.h"
#include "publisher/core/services/Core.h"

ENGINE_REGISTER(Mirelo::PluginsRemoteConfigHandler, Mirelo::IRemoteConfigHandler);

namespace Mirelo {

PluginsRemoteConfigHandler::~PluginsRemoteConfigHandler() { Unsubscribe(); }

void PluginsRemoteConfigHandler::Initialize(std::function<void()> done) {
    auto node = ConfigTools::LoadConfig()->GetConfigNode<PluginsRemoteHandlerConfig>(PluginsRemoteHandlerConfig::ConfigKey);
    if (!node->coreDiffKey.empty()) {
        // Releases an earlier subscription first, so calling Initialize twice leaves one in place,
        // not two.
        Unsubscribe();
        // Where the plugin system exists, its remote parameter named by coreDiffKey is read
        // here and applied with ConfigTools::ApplyPatch(text, true).
        coreStarted_ = Core::InitializationSucceeded().Add([] {});
    }
    if (done) done();
}

void PluginsRemoteConfigHandler::Deinitialize(std::function<void()> done) {
    Unsubscribe();
    if (done) done();
}

void PluginsRemoteConfigHandler::Unsubscribe() {
    if (coreStarted_.IsValid()) Core::InitializationSucceeded().Remove(coreStarted_);
    // Clearing the handle lets Unsubscribe run again without effect, as when the destructor
    // follows Deinitialize.
    coreStarted_ = {};
}

}  // namespace Mirelo
