#pragma once
// CrossPromoAdView: what every cross-promotion ad shown in one of the publisher's native web
// views shares, the banner and the full-screen ads alike: the creative it shows (a downloaded
// host page and its content file), the four events of IAd, the disposed flag, the one impression
// report and the click through the service. How the ad is shown and hidden is the view's own.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AdEventLists.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class CrossPromoAdView : public AdEventLists<engine::SyncEvent<>>,
                         public std::enable_shared_from_this<CrossPromoAdView> {
public:
    static constexpr const char* DisposedMessage =
        "This ad is disposed and should no longer be used. Request new ad through the service.";

    CrossPromoAdView(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
                     DisplayedAdInfo info);

    // Asks the service to open the promoted app's page, marks the ad clicked with its answer and
    // raises Clicked; a failure is logged and raises nothing.
    void Click() override;
    // Reports the ad's impression to the service, once in the ad's life.
    void Impress() override;

    const std::string& identifier() const { return identifier_; }
    bool isDestroyed() const { return isDestroyed_; }
    bool impressionTracked() const { return impressionTracked_; }
    DisplayedAdInfo currentlyDisplayedAdInfo() const;

protected:
    virtual AdUnit Unit() const = 0;
    // "banner", "interstitial" or "rewarded", for log lines.
    virtual const char* Label() const = 0;

    const std::string& localHostAssetUrl() const { return localHostAssetUrl_; }
    const std::string& localContentAssetUrl() const { return localContentAssetUrl_; }

    std::atomic<bool> isDestroyed_{false};

private:
    static engine::Task<void> RunClick(std::shared_ptr<CrossPromoAdView> self);

    std::atomic<bool> impressionTracked_{false};
    std::string identifier_;
    std::string localHostAssetUrl_;
    std::string localContentAssetUrl_;
    mutable std::mutex infoMutex_;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
};

}  // namespace Mirelo::CrossPromo
