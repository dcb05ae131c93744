/*
 * Looks up installed apps by asking Android's package manager for a launch intent. IsFbInstalled
 * tries a fixed list of packages through HasApp, and a failed Java call counts as not installed.
 */
#include "publisher/sdk/WhitelistMechanism.h"

#include "engine/device/JavaBridge.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Vandrel::Lumbra::WhitelistMechanism, engine::Component);

namespace Vandrel::Lumbra {

void WhitelistMechanism::OnDestroyed() {
    // Another component may have taken over the pointer, so only its current holder clears it.
    if (instance == this) instance = nullptr;
}

bool WhitelistMechanism::HasApp(const std::string& packageName) const {
    try {
        engine::JavaClass player(engine::JavaBridge::PlayerClassName);
        auto activity = player.GetStatic<engine::JavaObject>("currentActivity");
        auto packageManager = activity.Call<engine::JavaObject>("getPackageManager");
        // The intent is also null for an installed app that has no activity to launch.
        return !packageManager.Call<engine::JavaObject>("getLaunchIntentForPackage", packageName).IsNull();
    } catch (const engine::JavaException&) {
        return false;
    }
}

bool WhitelistMechanism::IsFbInstalled() const {
    for (const char* name : {"com.facebook.orca", "com.facebook.mlite", "com.facebook.lite", "com.facebook.katana"}) {
        if (HasApp(name)) return true;
    }
    return false;
}

}  // namespace Vandrel::Lumbra
