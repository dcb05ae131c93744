#pragma once
// The bases of typed configuration nodes. A node is a record (a Fields list, see
// json/JsonSerializer.h) read from one sub-tree of the configuration document; a remote patch
// that touches the sub-tree updates the live node in place and then tells it through
// UpdatedExternally, on which services read their settings again.
//
//   JsonConfigNode   the plain node base: the external-update event and the key derived
//                    from the class name
//   ConfigNode       a node that names its own key

#include <string>
#include <typeindex>

#include "engine/core/Event.h"

namespace Mirelo {

class JsonConfigNode {
public:
    virtual ~JsonConfigNode() = default;

    // Raised after a patch has updated the node's fields.
    engine::Event<> UpdatedExternally;

    // A node that answers false is left as it is by patches.
    virtual bool WantsExternalUpdates() const { return true; }
    virtual void OnContentExternallyUpdated() {}

    // Called by the configuration once a patch has changed the node.
    void NotifyUpdatedExternally() {
        OnContentExternallyUpdated();
        UpdatedExternally.Invoke();
    }

    // The key of a node class: its registered full name in dotted form
    // ("Mirelo.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode"); empty when the
    // class has no usable name.
    static std::string GetConfigKey(std::type_index type);
};

class ConfigNode : public JsonConfigNode {
public:
    bool useThisConfig = true;
    bool isUpToDateWithConfig = false;

    // The node's key in the configuration document.
    virtual std::string Key() const = 0;
    virtual bool IsValid() const { return true; }
};

}  // namespace Mirelo
