#pragma once
// WhitelistMechanism: whether an app is installed, asked through the package manager of the
// engine's current activity. Nothing in this build calls it; the facade makes it on its child
// "WhitelistMechanism".

#include <string>

#include "engine/scene/Component.h"

namespace Vandrel::Lumbra {

class WhitelistMechanism : public engine::Component {
public:
    static inline WhitelistMechanism* instance = nullptr;

    void Initialize() { instance = this; }
    void OnDestroyed() override;

    // Whether the package manager gives a launch intent for the package; false when the call
    // fails.
    bool HasApp(const std::string& packageName) const;
    // The social network's four apps, in order, stopping at the first found.
    bool IsFbInstalled() const;
};

}  // namespace Vandrel::Lumbra
