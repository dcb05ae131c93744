/*
 * Decides whether a promoted app is installed by asking the Android package manager for its launch
 * intent, and releases the Java handles afterwards.
 */
#include "publisher/crosspromo/LocalAdFilter.h"

#include "engine/device/JavaBridge.h"

namespace Mirelo::CrossPromo {

bool LocalAdFilter::IsTargetAppNotInstalled(const AdFilterArgs& args) {
    engine::JavaClass player(engine::JavaBridge::PlayerClassName);
    engine::JavaObject activity;
    engine::JavaObject packageManager;
    engine::JavaObject intent;
    bool notInstalled = true;
    try {
        activity = player.GetStatic<engine::JavaObject>("currentActivity");
        packageManager = activity.Call<engine::JavaObject>("getPackageManager");
        intent = packageManager.Call<engine::JavaObject>("getLaunchIntentForPackage", args.bundleId);
        // Android gives null for an absent package and also for one without a launchable activity,
        // so both count as not installed.
        notInstalled = intent.IsNull();
    } catch (const std::exception&) {
        notInstalled = true;
    }
    // Reached after a caught bridge failure too, when some handles may still be unset.
    intent.Dispose();
    packageManager.Dispose();
    activity.Dispose();
    player.Dispose();
    return notInstalled;
}

}  // namespace Mirelo::CrossPromo
