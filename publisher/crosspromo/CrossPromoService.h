#pragma once
// CrossPromoService: the publisher's cross-promotion service. It owns one controller per ad
// unit, the impression targets, the click target, the installed-app filter and the creative
// prefetcher; a waterfall source named by the configuration feeds the controllers, and the
// publisher's SDK asks for ads through GetAd.
//
// Sections:
//   1. Start and stop (the core service contract)
//   2. Ads and availability
//   3. Impressions and clicks
//   4. Controllers, configuration, parts
//
// Start-up, shut-down, GetAd and IsAdAvailable belong to the main thread. Impressions and
// clicks run as tasks that continue where they started; they read the targets from a copy
// taken at their start, so a shut-down meanwhile cannot pull a target from under them.

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Task.h"
#include "publisher/core/services/CoreService.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AssetsDownloadManager.h"
#include "publisher/crosspromo/CrossPromoConfigNode.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class BannerController;
class EmbeddedSquareController;
class InteractiveIconsController;
class InterstitialController;
class MoreGamesController;
class RewardedController;

class CrossPromoService : public virtual ICoreService {
public:
    CrossPromoService();
    ~CrossPromoService() override;
    CrossPromoService(const CrossPromoService&) = delete;
    CrossPromoService& operator=(const CrossPromoService&) = delete;

    // The service that started last and has not stopped; none otherwise. Ads made by the
    // service reach it here, as they would through Core::GetService.
    static CrossPromoService* Running();

    // ---- 1. Start and stop

    bool IsInitialized() const override { return isInitialized_; }
    void Initialize() override;
    void Deinitialize() override;

    // ---- 2. Ads and availability

    std::shared_ptr<IAd> GetAd(AdUnit adUnit);
    std::shared_ptr<IAd> GetAd(AdUnit adUnit, const std::string& placement);
    template <class T>
    std::shared_ptr<T> GetAd() {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit(typeid(T))));
    }
    template <class T>
    std::shared_ptr<T> GetAd(const std::string& placement) {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit(typeid(T)), placement));
    }
    template <class T>
    std::vector<std::shared_ptr<T>> GetAdsInBulk(std::size_t count) {
        const AdUnit unit = ConvertTypeToAdUnit(typeid(T));
        std::vector<std::shared_ptr<T>> ads(count);
        for (auto& ad : ads) ad = std::dynamic_pointer_cast<T>(GetAd(unit));
        return ads;
    }

    bool IsAdAvailable(AdUnit adUnit);
    bool IsAdAvailable(AdUnit adUnit, const std::string& placement);
    template <class T>
    bool IsAdAvailable() {
        return IsAdAvailable(ConvertTypeToAdUnit(typeid(T)));
    }
    template <class T>
    bool IsAdAvailable(const std::string& placement) {
        return IsAdAvailable(ConvertTypeToAdUnit(typeid(T)), placement);
    }

    // The unit of an ad class; ArgumentException "Unsupported ad type: {0}" for any other type.
    static AdUnit ConvertTypeToAdUnit(std::type_index type);
    // Ad classes tell their unit once (from a static initialiser of their source file).
    static void RegisterAdType(std::type_index type, AdUnit unit);

    bool CanShowAd(const AdFilterArgs& args);

    // ---- 3. Impressions and clicks

    engine::Task<bool> ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info);
    // Starts the impression and returns at once.
    void ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info, bool doAdvanceQueue);

    // ---- 4. Controllers, configuration, parts

    // std::out_of_range ("adUnit") for a value outside the enumeration.
    IAdUnitController& GetAdUnitController(AdUnit adUnit);
    const AdUnitConfiguration& GetAdUnitConfiguration(AdUnit adUnit) const;

    IWaterfallsSource* WaterfallsSource() const { return waterfallsSource_.get(); }
    IAdFilter* AdFilter() const { return adFilter_.get(); }
    class AssetsDownloadManager& AssetsDownloadManager() { return *assetsDownloadManager_; }
    const std::shared_ptr<CrossPromoConfigNode>& configNode() const { return configNode_; }
    // The impression targets, highest priority first; empty before start-up and after shut-down.
    const std::vector<std::shared_ptr<IImpressionTarget>>& impressionTargets() const { return impressionTargets_; }
    const std::shared_ptr<IClickTarget>& clickTarget() const { return clickTarget_; }
    // The controllers exist as long as the service object.
    EmbeddedSquareController& embeddedSquareController() { return *embeddedSquareController_; }
    InterstitialController& interstitialController() { return *interstitialController_; }
    BannerController& bannerController() { return *bannerController_; }
    RewardedController& rewardedController() { return *rewardedController_; }
    MoreGamesController& moreGamesController() { return *moreGamesController_; }
    InteractiveIconsController& interactiveIconsController() { return *interactiveIconsController_; }

private:
    static engine::Task<bool> RunClick(std::shared_ptr<IClickTarget> target, AdUnit adUnit, DisplayedAdInfo info);
    static engine::Task<void> RunImpression(std::vector<std::shared_ptr<IImpressionTarget>> targets, AdUnit adUnit,
                                            DisplayedAdInfo info);

    std::shared_ptr<CrossPromoConfigNode> configNode_;
    std::unique_ptr<EmbeddedSquareController> embeddedSquareController_;
    std::unique_ptr<InterstitialController> interstitialController_;
    std::unique_ptr<BannerController> bannerController_;
    std::unique_ptr<RewardedController> rewardedController_;
    std::unique_ptr<MoreGamesController> moreGamesController_;
    std::unique_ptr<InteractiveIconsController> interactiveIconsController_;
    std::unique_ptr<IWaterfallsSource> waterfallsSource_;
    std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets_;
    std::shared_ptr<IClickTarget> clickTarget_;
    bool isInitialized_ = false;
    std::unique_ptr<IAdFilter> adFilter_;
    std::unique_ptr<class AssetsDownloadManager> assetsDownloadManager_;
};

}  // namespace Mirelo::CrossPromo
