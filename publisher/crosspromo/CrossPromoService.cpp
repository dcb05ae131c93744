/*
 * Runs the cross-promotion service from start to stop and routes each request to the controller of
 * its ad unit. Start-up reads the configuration, makes the waterfall source named there, then
 * brings up the impression targets, the click target and the controllers, and starts the source
 * last so that it finds them ready. Ad requests resolve a unit, and if needed a default placement,
 * and end in that unit's controller. Clicks and impressions leave as tasks that carry their own
 * copies of what they need, and their failures end in the log instead of reaching the caller.
 */
#include "publisher/crosspromo/CrossPromoService.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/ReflectionUtility.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/ClickTarget.h"
#include "publisher/crosspromo/EmbeddedSquare.h"
#include "publisher/crosspromo/InteractiveIconsController.h"
#include "publisher/crosspromo/InterstitialController.h"
#include "publisher/crosspromo/LocalAdFilter.h"
#include "publisher/crosspromo/MoreGames.h"
#include "publisher/crosspromo/RewardedController.h"

ENGINE_REGISTER(Mirelo::CrossPromo::CrossPromoService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::CrossPromo::IWaterfallsSource);
ENGINE_REGISTER(Mirelo::CrossPromo::IImpressionTarget);

MIRELO_DECLARE_SERVICE(Mirelo::CrossPromo::CrossPromoService,
                       Mirelo::ServiceDeclaration()
                           .RequiredServices({"Mirelo::Assets::IAssetsService"})
                           .InitializeAfterServices({"Mirelo::IConsentService", "Mirelo::IAdvertisingIdService",
                                                     "Mirelo::IApplicationMetadataService"}));

namespace Mirelo::CrossPromo {

namespace {

// Set once start-up has a waterfall source, so a service whose start failed is not found through
// Running(). A stop clears it only when it still names the stopping service.
std::atomic<CrossPromoService*> runningService{nullptr};

// A function-local static is built on first use. Ad classes register from static initialisers of
// other source files, whose order is not fixed, so a plain global mutex or map might not exist yet
// when the first of them runs.
std::mutex& AdTypesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::type_index, AdUnit>& AdTypes() {
    static std::map<std::type_index, AdUnit> types;
    return types;
}

// GetAdUnitConfiguration returns references into this node, so it has to outlive the call; hence a
// static and not a temporary.
const CrossPromoConfigNode& DefaultNode() {
    static const CrossPromoConfigNode node;
    return node;
}

// Guards the two switches below, which end in the interactive icon's entry: without the check a
// cast value such as 6 or -1 would quietly get that one. A new ad unit needs this upper bound
// raised as well as a case in both switches.
void CheckUnit(AdUnit adUnit) {
    const auto value = static_cast<std::int32_t>(adUnit);
    if (value < 0 || value > 5) {
        throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'adUnit') "
                                "Actual value was " +
                                std::to_string(value) + ".");
    }
}

}  // namespace

// The controllers are made here and not in Initialize, so the accessors can dereference them
// before start-up and after shut-down.
CrossPromoService::CrossPromoService()
    : embeddedSquareController_(std::make_unique<EmbeddedSquareController>(this)),
      interstitialController_(std::make_unique<InterstitialController>(this)),
      bannerController_(std::make_unique<BannerController>(this)),
      rewardedController_(std::make_unique<RewardedController>(this)),
      moreGamesController_(std::make_unique<MoreGamesController>(this)),
      interactiveIconsController_(std::make_unique<InteractiveIconsController>(this)),
      adFilter_(std::make_unique<LocalAdFilter>()),
      assetsDownloadManager_(std::make_unique<class AssetsDownloadManager>()) {}

CrossPromoService::~CrossPromoService() {
    // On a mismatch compare_exchange_strong writes the value it found into its first argument, so
    // it needs a local variable. A service started later than this one thus stays registered.
    CrossPromoService* self = this;
    runningService.compare_exchange_strong(self, nullptr);
}

CrossPromoService* CrossPromoService::Running() { return runningService.load(); }

void CrossPromoService::Initialize() {
    engine::Debug::Log("[CP] INITIALIZING");
    auto config = Core::Config();
    // With no configuration object the service goes on with a default-built node, whose values
    // then set the download limit and the source name.
    configNode_ = config ? config->GetDeserializedPropertyTree<CrossPromoConfigNode>(CrossPromoConfigNode::ConfigKey)
                         : std::make_shared<CrossPromoConfigNode>();
    assetsDownloadManager_->SetMaximumActiveDownloads(configNode_->maximumConcurrentDownloads);

    if (configNode_->waterfallsSource.empty()) {
        Log::Error("Could not initialize Cross-Promotion service. The waterfall source is not set!");
        return;
    }
    // Only registered waterfall sources can be made: the name comes from a patchable
    // configuration, so it selects among the program's own classes and nothing else.
    std::unique_ptr<IWaterfallsSource> source;
    // An unknown name leaves the source null and ends in the same error as an instance that could
    // not be made.
    if (ReflectionUtility::GetTypeIncludingFormerNames(configNode_->waterfallsSource)) {
        source = ReflectionUtility::CreateInstance<IWaterfallsSource>(configNode_->waterfallsSource);
    }
    if (!source) {
        Log::Error(
            "Could not initialize Cross-Promotion service. The waterfall source instance type is not assignable to "
            "IWaterfallsSource!");
        return;
    }
    waterfallsSource_ = std::move(source);
    isInitialized_ = true;
    // From here IsInitialized() and Running() already answer, although the targets and controllers
    // are only started below. Code called from their Initialize can therefore reach the service.
    runningService.store(this);

    for (const engine::TypeInfo* type : ReflectionUtility::GetInheritingTypes<IImpressionTarget>()) {
        // The search can return types that cannot be made, such as abstract ones or those without
        // a factory; they are passed over.
        if (type->isAbstract || !type->create) continue;
        std::shared_ptr<IImpressionTarget> target = engine::Types::Create<IImpressionTarget>(type->fullName);
        if (!target) continue;
        impressionTargets_.push_back(target);
        target->Initialize();
    }
    // RunImpression asks the targets in this order and stops at the first that handles the
    // impression. The sort is stable, so targets found with priorities 0, 10, 0 end as 10, 0, 0
    // with the two zeros still in the order they were found.
    std::stable_sort(impressionTargets_.begin(), impressionTargets_.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });

    clickTarget_ = std::make_shared<ClickTarget>();
    clickTarget_->Initialize();

    embeddedSquareController_->Initialize();
    bannerController_->Initialize();
    interstitialController_->Initialize();
    rewardedController_->Initialize();
    moreGamesController_->Initialize();
    interactiveIconsController_->Initialize();

    // The source gets a lookup function instead of the service itself. A unit out of range comes
    // back as null, not as an exception, so the source has to test the result. The function holds
    // a plain pointer to the service and must not be called after the service is gone.
    waterfallsSource_->Initialize([this](AdUnit unit) -> IAdUnitController* {
        try {
            return &GetAdUnitController(unit);
        } catch (const std::out_of_range&) {
            return nullptr;
        }
    });
    // Support for MoreGames is an optional second interface of the source; a source without it
    // still works for the other units.
    if (auto* moreGames = dynamic_cast<IMoreGamesWaterfallSource*>(waterfallsSource_.get())) {
        moreGames->AttachMoreGamesController(moreGamesController_.get());
    } else {
        Log::Info("[CP] current waterfallSource does not support MoreGames");
    }
}

void CrossPromoService::Deinitialize() {
    // The source stops before the controllers it feeds, the reverse of start-up.
    if (waterfallsSource_) waterfallsSource_->Deinitialize();
    if (!isInitialized_) return;
    for (const auto& target : impressionTargets_) target->Deinitialize();
    impressionTargets_.clear();
    if (clickTarget_) clickTarget_->Deinitialize();
    embeddedSquareController_->Deinitialize();
    bannerController_->Deinitialize();
    interstitialController_->Deinitialize();
    rewardedController_->Deinitialize();
    moreGamesController_->Deinitialize();
    interactiveIconsController_->Deinitialize();
    assetsDownloadManager_->StopAllDownloads();
    configNode_.reset();
    isInitialized_ = false;
    CrossPromoService* self = this;
    runningService.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit) {
    return GetAd(adUnit, GetAdUnitConfiguration(adUnit).defaultPlacementIdentifier);
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit, const std::string& placement) {
    return GetAdUnitController(adUnit).GetAdForPlacement(placement);
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit) {
    return IsAdAvailable(adUnit, GetAdUnitConfiguration(adUnit).defaultPlacementIdentifier);
}

// An empty placement answers false before the unit is checked or a controller asked, whereas GetAd
// passes it on to the controller.
bool CrossPromoService::IsAdAvailable(AdUnit adUnit, const std::string& placement) {
    if (placement.empty()) return false;
    return GetAdUnitController(adUnit).IsAdAvailableForPlacement(placement);
}

void CrossPromoService::RegisterAdType(std::type_index type, AdUnit unit) {
    std::lock_guard lock(AdTypesMutex());
    // Registering a type again replaces its unit; the last call wins.
    AdTypes().insert_or_assign(type, unit);
}

// The match is on the exact type: a base class of a registered ad is not found unless it was
// registered itself. The lock is released before the error text is built.
AdUnit CrossPromoService::ConvertTypeToAdUnit(std::type_index type) {
    {
        std::lock_guard lock(AdTypesMutex());
        if (auto found = AdTypes().find(type); found != AdTypes().end()) return found->second;
    }
    throw ArgumentException("Unsupported ad type: " + engine::Types::FullName(type));
}

bool CrossPromoService::CanShowAd(const AdFilterArgs& args) {
    if (!adFilter_) return true;
    return adFilter_->IsTargetAppNotInstalled(args);
}

IAdUnitController& CrossPromoService::GetAdUnitController(AdUnit adUnit) {
    CheckUnit(adUnit);
    // There is no default case, so a compiler can warn when an enumerator is missing here. The
    // last unit leaves the switch to give the function a return on every path.
    switch (adUnit) {
        case AdUnit::EmbeddedSquare: return *embeddedSquareController_;
        case AdUnit::Banner: return *bannerController_;
        case AdUnit::Interstitial: return *interstitialController_;
        case AdUnit::Rewarded: return *rewardedController_;
        case AdUnit::MoreGames: return *moreGamesController_;
        case AdUnit::InteractiveIcon: break;
    }
    return *interactiveIconsController_;
}

// The reference points into the current configuration node, which Deinitialize releases. Copy
// values that are needed for longer.
const AdUnitConfiguration& CrossPromoService::GetAdUnitConfiguration(AdUnit adUnit) const {
    CheckUnit(adUnit);
    // Before start-up and after shut-down the node's defaults answer.
    const CrossPromoConfigNode& node = configNode_ ? *configNode_ : DefaultNode();
    switch (adUnit) {
        case AdUnit::EmbeddedSquare: return node.embeddedSquareConfiguration;
        case AdUnit::Banner: return node.bannerConfiguration;
        case AdUnit::Interstitial: return node.interstitialConfiguration;
        case AdUnit::Rewarded: return node.rewardedConfiguration;
        case AdUnit::MoreGames: return node.moreGamesConfiguration;
        case AdUnit::InteractiveIcon: break;
    }
    return node.interactiveIconsConfiguration;
}

engine::Task<bool> CrossPromoService::ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info) {
    return RunClick(clickTarget_, adUnit, std::move(info));
}

// Static, with parameters by value, because a coroutine keeps its parameters in its own frame but
// would hold only a bare pointer to a service object. A missing target or a throwing one gives
// false and a warning, so awaiting callers see a plain failure.
engine::Task<bool> CrossPromoService::RunClick(std::shared_ptr<IClickTarget> target, AdUnit adUnit,
                                               DisplayedAdInfo info) {
    try {
        if (!target) throw InvalidOperationException("The click target is not set.");
        const bool result = co_await target->ExecuteClick(adUnit, std::move(info));
        co_return result;
    } catch (const std::exception& e) {
        Log::WarningFormat("[cp] Error when processing click.\n{0}", std::string(e.what()));
    }
    co_return false;
}

void CrossPromoService::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info, bool doAdvanceQueue) {
    try {
        // Advancing comes first, so the queue moves on even when there is nothing to report or the
        // report fails later. The placement must also be read before info is moved away below.
        if (doAdvanceQueue) GetAdUnitController(adUnit).AdvanceQueue(info.placementIdentifier);
        // Only a list that is present and empty ends here. An absent list still goes to the
        // targets, which may treat it in their own way; DefaultImpressionTarget throws on it.
        if (info.impressionTrackingUrls && info.impressionTrackingUrls->empty()) return;
        engine::Forget(RunImpression(impressionTargets_, adUnit, std::move(info)), "cross-promotion impression");
    } catch (const std::exception& e) {
        Log::ErrorFormat("[cp] Unexpected error while processing impression.\n {0}.", std::string(e.what()));
    }
}

engine::Task<void> CrossPromoService::RunImpression(std::vector<std::shared_ptr<IImpressionTarget>> targets,
                                                    AdUnit adUnit, DisplayedAdInfo info) {
    try {
        // A target that throws counts as one that did not handle the impression, and the next is
        // asked. The warning below is reached when none returned true, which includes an empty
        // list.
        for (const auto& target : targets) {
            bool handled = false;
            try {
                handled = co_await target->ExecuteImpression(adUnit, info);
            } catch (const std::exception& e) {
                Log::WarningFormat("[cp] Error when processing impression.\n{0}", std::string(e.what()));
            }
            if (handled) co_return;
        }
        Log::Warning("[cp] Could not find suitable target for impression!");
    } catch (const std::exception& e) {
        Log::ErrorFormat("[cp] Unexpected error while processing impression.\n {0}.", std::string(e.what()));
    }
}

}  // namespace Mirelo::CrossPromo
