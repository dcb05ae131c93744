/*
 * Sends ad events to Firebase analytics and leaves banners out. Displays and fills are logged at
 * once, while a failure goes through a coroutine that may first probe the network. The service is
 * looked up for each event, so events are dropped quietly while it is absent.
 */
#include "publisher/sdk/AnalyticsTracker.h"

#include <cmath>

#include "engine/log/Debug.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Screen.h"
#include "engine/types/Types.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/services/Core.h"
#include "publisher/sdk/LBSDK.h"

ENGINE_REGISTER(Vandrel::Lumbra::AnalyticsTracker, engine::Component);

namespace Vandrel::Lumbra {

namespace {

Mirelo::IFirebaseService* Analytics() { return Mirelo::Core::GetService<Mirelo::IFirebaseService>(); }

}  // namespace

void AnalyticsTracker::TrackDisplay(AdType adType, const std::string& placement) {
    if (adType == AdType::banner) return;
    auto* analytics = Analytics();
    if (!analytics) return;
    analytics->LogEvent("ad", Mirelo::FirebaseParameters{{"ad_type", std::string(AdTypeName(adType))},
                                                         {"ad_location", placement}});
    if (adType == AdType::rewarded) analytics->LogEvent("ad_video", Mirelo::FirebaseParameters{{"ad_location", placement}});
}

void AnalyticsTracker::TrackFill(AdType adType) {
    if (adType == AdType::banner) return;
    if (auto* analytics = Analytics()) {
        analytics->LogEvent("ad_fill", Mirelo::FirebaseParameters{{"ad_type", std::string(AdTypeName(adType))}});
    }
}

void AnalyticsTracker::TrackAdFail(AdType adType, const std::string& placement) {
    if (adType == AdType::banner) return;
    StartRoutine(TrackAdFailCoroutine(adType, placement));
}

// The placement is taken by value because the coroutine goes on after the caller's string may be
// gone.
engine::Routine AnalyticsTracker::TrackAdFailCoroutine(AdType adType, std::string placement) {
    co_await engine::EndOfFrame{};
    const std::string probeUrl = LBSDK::GetLocalParameter(ProbeUrlKey);
    if (!probeUrl.empty()) {
        engine::WebRequest request = engine::WebRequest::Get(probeUrl);
        request.timeout = 10;
        co_await request.Send();
        // Any result other than Success is treated as being offline and drops the event.
        if (request.result != engine::WebRequestResult::Success) {
            engine::Debug::LogWarning("No internet connection");
            co_return;
        }
    }
    // Looked up after the waits, since the service can stop during them.
    if (auto* analytics = Analytics()) {
        analytics->LogEvent("ad_fail", Mirelo::FirebaseParameters{{"ad_type", std::string(AdTypeName(adType))},
                                                                  {"ad_location", placement}});
    }
}

void AnalyticsTracker::TrackNoTablet() {
    // A density of 0 makes the diagonal infinite, so such a device counts as a tablet and logs
    // nothing.
    if (IsTablet()) return;
    if (auto* analytics = Analytics()) analytics->LogEventOnce("no_tablet");
}

// At 400 dpi, 1080 by 2400 pixels is 2.7 by 6 inches, a diagonal of about 6.58, below the 7.0 that
// IsTablet asks for; 1200 by 1920 at 240 dpi is 5 by 8 inches, about 9.43, and so a tablet.
double AnalyticsTracker::ScreenDiagonalInches(int widthPixels, int heightPixels, float xdpi, float ydpi) {
    const float height = static_cast<float>(heightPixels) / ydpi;
    const float width = static_cast<float>(widthPixels) / xdpi;
    return std::sqrt(static_cast<double>(height) * height + static_cast<double>(width) * width);
}

bool AnalyticsTracker::IsTablet() {
    // The display reports one density for both axes here.
    return ScreenDiagonalInches(engine::Screen::width(), engine::Screen::height(), engine::Screen::dpi(),
                                engine::Screen::dpi()) >= 7.0;
}

}  // namespace Vandrel::Lumbra
