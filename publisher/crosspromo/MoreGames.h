#pragma once
// The more-games unit: the publisher's full-screen page that lists several of its apps, shown in
// the native more-games web view (com.vandrel.crosspromotion.WebViewMoreGames). A waterfall
// source that supports it hands the controller one page address and the displayed-ad record of
// every app on the page, keyed by the app's product id; the controller downloads the page, and
// the view reports clicks and impressions per product id through the ad-event listener.
//
// Sections:
//   1. The view's event records
//   2. MoreGames, the one live ad
//   3. MoreGamesController
//
// Threads: the controller belongs to the main thread. The view may call its listener on any
// thread; each call is handed to the main thread before it touches anything, and the page
// download's completion is handed there too.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AdEventLists.h"
#include "publisher/crosspromo/CrossPromoAnalytics.h"
#include "publisher/crosspromo/CrossPromoClickTarget.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class ClickTarget;
class CrossPromoService;

// ---- 1. The view's event records ------------------------------------------------------------------

struct MoreGamesClickCallbackData {
    std::string type;
    std::string platformId;

    template <class V>
    void Fields(V& v) {
        v("type", type);
        v("platformId", platformId);
    }
};

struct MoreGamesImpressionCallbackData {
    std::string type;
    std::vector<std::string> platformIds;

    template <class V>
    void Fields(V& v) {
        v("type", type);
        v("platformIds", platformIds);
    }
};

// For a source's use: the page and each app's store targets and tracking calls.
struct MoreGamesClickInfos {
    std::string htmlUrl;
    std::map<std::string, CrossPromoClickTarget> clickTargets;
    std::map<std::string, CrossPromoAnalytics> analytics;

    template <class V>
    void Fields(V& v) {
        v("htmlUrl", htmlUrl);
        v("clickTargets", clickTargets);
        v("analytics", analytics);
    }
};

// ---- 2. MoreGames ---------------------------------------------------------------------------------

class MoreGames : public AdEventLists<engine::SyncEvent<>> {
public:
    static constexpr const char* DestroyedMessage = "Ad is already destroyed, cannot reuse";

    MoreGames();

    // Opens the page through the controller. A destroyed ad throws InvalidOperationException
    // (DestroyedMessage) to the caller.
    void Show() override;
    // Raises Clicked; the page's own clicks reach the controller.
    void Click() override { InvokeClick(); }
    void InvokeClick() { Clicked.Invoke(); }
    void Hide() override {}
    void Destroy() override { isDestroyed_ = true; }
    void Impress() override {}

    const std::string& uid() const { return uid_; }
    bool isDestroyed() const { return isDestroyed_; }

private:
    friend class MoreGamesController;

    std::string uid_;
    std::atomic<bool> isDestroyed_{false};
    // Cleared after every native show call.
    bool isHiddenTemporarily_ = false;
};

// ---- 3. MoreGamesController ---------------------------------------------------------------------

class MoreGamesController final : public IAdUnitController, public IMoreGamesController {
public:
    static constexpr const char* JavaClassName = "com.vandrel.crosspromotion.WebViewMoreGames";
    static constexpr const char* WhitelistKey = "$whitelist_0$";
    static constexpr const char* LogPreamble = "[MoreGamesController] ";

    // `service` owns the controller; none means the running service.
    explicit MoreGamesController(CrossPromoService* service = nullptr);
    ~MoreGamesController() override;

    bool IsAvailable() const override { return !hostHtmlLocalPath.empty(); }
    void Initialize() override;
    void Deinitialize() override;
    // The live ad, or a new one; none while no page was given.
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
    void SetWaterfallsData(std::vector<WaterfallEntry>&) override {}
    bool IsAdAvailableForPlacement(const std::string&) override { return IsAvailable(); }
    void AdvanceQueue(const std::string&) override {}
    // A plain-http page address is fetched as https (a loopback one stays as it is).
    void SetMoreGamesData(const std::string& contentUrl,
                          const std::map<std::string, DisplayedAdInfo>& newAdInfos) override;

    // Opens the page in the native view. A failing view call clears the displaying state, raises
    // ShowFailed on the ad and reaches the caller as the view's exception.
    void ShowMoreGames();

    // The listener's callback; calls from other threads are handed to the main thread.
    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);
    // The controller that receives the view's events; none before start-up.
    static MoreGamesController* Current();

    // The ids of the page's apps that are installed, joined with ", ".
    std::string InstalledApps() const;
    // "https://" for "http://", except for loopback hosts.
    static std::string UpgradeToHttps(const std::string& url);

    const std::string& hostHtmlLocalPathValue() const { return hostHtmlLocalPath; }
    const std::map<std::string, DisplayedAdInfo>& adInfosValue() const { return *adInfos; }
    bool isDisplayingValue() const { return isDisplaying; }
    const std::shared_ptr<MoreGames>& currentAdValue() const { return currentAd; }

private:
    using AdInfoMap = std::map<std::string, DisplayedAdInfo>;

    void Dispatch(const std::string& adId, const std::string& eventId, const std::string& data);
    void OnClick(const std::string& data);
    void OnImpression(const std::string& data);
    void HandleImpression(const std::vector<std::string>& productIds);
    void OnShown(bool success);
    void OnHidden();
    bool IsInstalled(const std::string& productId) const;
    CrossPromoService* Service() const;
    // A click writes its result back into the map it started with: new page data meanwhile
    // replaces the map, and the click's entry is not carried into it.
    static engine::Task<void> HandleClick(std::shared_ptr<ClickTarget> target, std::shared_ptr<AdInfoMap> infos,
                                          bool installed, std::string productId);

    std::string hostHtmlLocalPath;
    std::shared_ptr<AdInfoMap> adInfos = std::make_shared<AdInfoMap>();
    std::shared_ptr<ClickTarget> clickTarget;
    std::shared_ptr<MoreGames> currentAd;
    bool isDisplaying = false;
    CrossPromoService* service_;
    // Counts the page data given, so that a download of older data does not replace the path.
    std::uint64_t dataGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Mirelo::CrossPromo
