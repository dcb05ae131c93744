#pragma once
// The default remote-configuration handler. It would apply the patch that the publisher's
// plugin system delivers under the key "CORE_CONFIG_DIFF"; this program has no plugin system
// (its patches arrive through the remote-configuration service), so once the core has started
// the handler has nothing further to do. It never makes the core wait.

#include "engine/core/Event.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

class PluginsRemoteConfigHandler : public IRemoteConfigHandler {
public:
    ~PluginsRemoteConfigHandler() override;

    bool IsAwaitable() const override { return false; }
    void Initialize(std::function<void()> done) override;
    void Deinitialize(std::function<void()> done) override;

private:
    void Unsubscribe();
    engine::Subscription coreStarted_;
};

}  // namespace Mirelo
