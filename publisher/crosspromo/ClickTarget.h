#pragma once
// ClickTarget: what a tap on a cross-promotion ad does. It calls the ad's click-tracking
// addresses; one that answers with a redirect (301 or 302) names the store page, which is then
// opened (a Google Play web page as a market: link). Without a redirect it opens the ad's web
// page, the installed app, or the store through the publisher's store opener.
//
// The tracking requests run on the HTTP workers with a time-out and the click continues where it
// started (the main thread for native clicks), so a slow tracking server never holds a frame.
// Whatever a tracking server answers is outside input: a redirect target (and any address the
// ad carries) is opened only when it is an https or market: address.

#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "engine/net/HttpClient.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class ClickTarget : public IClickTarget {
public:
    static constexpr const char* RedirectTrue = "redirect=true";
    static constexpr const char* GooglePlayWebHost = "play.google.com";

    // Raised at the start of every click.
    static engine::SyncEvent<const DisplayedAdInfo&> Click;

    std::int32_t Priority() const override { return 100; }
    void Initialize() override;
    void Deinitialize() override {}
    engine::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

    // True for the addresses a click may hand to the system's opener: https with a host, and
    // market: links.
    static bool IsOpenableLink(const std::string& url);

    // The request settings of the tracking calls (tests shorten the time-outs).
    static engine::HttpClientOptions TrackingClientOptions();

private:
    static engine::Task<bool> ExecuteClickAndroid(engine::HttpClient client, DisplayedAdInfo adInfo);
    static engine::Task<bool> HandleClickTrackingUrlsAndroid(engine::HttpClient client, DisplayedAdInfo adInfo,
                                                             bool openRedirects);
    static engine::Task<std::string> MakeRequestAndCheckForRedirect(engine::HttpClient client, std::string trackingUrl,
                                                                    bool checkForRedirect);

    engine::HttpClient httpClient{TrackingClientOptions()};
};

// Opening the promoted app's store page through the publisher's Java store opener
// (com.vandrel.crosspromotion.Store).
class AndroidStore {
public:
    static constexpr const char* JavaClassName = "com.vandrel.crosspromotion.Store";
    static constexpr const char* AmazonWebHost = "www.amazon.com";

    static void OpenStore(const DisplayedAdInfo& adInfo);
    static void OpenStore(const std::string& bundleId, const std::string& vendorBundleId, const std::string& utmSource);
    static void OpenAppDirectly(const std::string& bundleId);
    // ArgumentException "Store no supported! Vendor bundle id: <vendor>." for an unknown vendor.
    static std::string GetStoreLink(const std::string& bundleId, const std::string& vendorBundleId,
                                    const std::string& utmSource);
};

}  // namespace Mirelo::CrossPromo
