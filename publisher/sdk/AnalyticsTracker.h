#pragma once
// AnalyticsTracker: the SDK's ad analytics events: an ad shown ("ad", "ad_video"), a rewarded
// video loaded or closed without reward ("ad_fill"), an ad that could not be shown
// ("ad_fail", only after a connectivity probe succeeds, so offline failures are not counted)
// and, once per install, whether the device is a phone ("no_tablet"). Banners are never
// reported. A component on the facade's child "AnalyticsTracker"; main thread only.
//
// The probe address is the property list's "connectivity_probe_url"; without one the failure
// is reported without a probe.

#include <string>

#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "publisher/sdk/AdType.h"

namespace Vandrel::Lumbra {

class AnalyticsTracker : public engine::Component {
public:
    static constexpr const char* ProbeUrlKey = "connectivity_probe_url";

    void TrackDisplay(AdType adType, const std::string& placement);
    void TrackFill(AdType adType);
    void TrackAdFail(AdType adType, const std::string& placement);
    engine::Routine TrackAdFailCoroutine(AdType adType, std::string placement);
    void TrackNoTablet();

    static bool IsTablet();
    // The screen diagonal in inches from the display metrics; infinite at 0 dpi.
    static double ScreenDiagonalInches(int widthPixels, int heightPixels, float xdpi, float ydpi);
    static bool IsLimitedAdTracking() { return false; }
};

}  // namespace Vandrel::Lumbra
