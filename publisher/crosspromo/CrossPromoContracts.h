#pragma once
// The contracts of the cross-promotion system: the ad units, the ad objects handed to the SDK,
// the unit controllers, the waterfall sources that feed them, and the targets that carry out
// impressions and clicks.
//
// Sections:
//   1. AdUnit and AdFilterArgs
//   2. IAd
//   3. Controllers and sources
//   4. Impression and click targets, the ad filter, signatures

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace Mirelo::CrossPromo {

struct WaterfallEntry;
struct DisplayedAdInfo;

// ---- 1. AdUnit and AdFilterArgs ----------------------------------------------------------------

enum class AdUnit : std::int32_t {
    EmbeddedSquare = 0,
    Banner = 1,
    Interstitial = 2,
    Rewarded = 3,
    MoreGames = 4,
    InteractiveIcon = 5,
};

struct AdFilterArgs {
    std::string bundleId;
    std::string numericId;
    std::string advertisingIdentifier;
    std::string idfv;
    std::string name;
};

// ---- 2. IAd --------------------------------------------------------------------------------------

// One cross-promotion ad, serving one showing. The add and remove operations give and take a
// token so that a listener removes exactly the handler it added.
class IAd {
public:
    using Handler = std::function<void()>;
    using Token = std::uint64_t;

    virtual ~IAd() = default;
    virtual Token AddShown(Handler handler) = 0;
    virtual void RemoveShown(Token token) = 0;
    virtual Token AddHidden(Handler handler) = 0;
    virtual void RemoveHidden(Token token) = 0;
    virtual Token AddShowFailed(Handler handler) = 0;
    virtual void RemoveShowFailed(Token token) = 0;
    virtual Token AddClicked(Handler handler) = 0;
    virtual void RemoveClicked(Token token) = 0;
    virtual void Show() = 0;
    virtual void Click() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual void Impress() = 0;
};

// A cross-promotion ad whose close may grant a reward: GrantReward holds the flag of its
// last close.
class IRewardedAd {
public:
    virtual ~IRewardedAd() = default;
    virtual bool GrantReward() const = 0;
};

// ---- 3. Controllers and sources ------------------------------------------------------------------

class IAdUnitController {
public:
    virtual ~IAdUnitController() = default;
    virtual bool IsAvailable() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    // A new ad object for the next ready creative of the placement; none when none is ready.
    virtual std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) = 0;
    virtual void SetWaterfallsData(std::vector<WaterfallEntry>& entries) = 0;
    virtual bool IsAdAvailableForPlacement(const std::string& placement) = 0;
    virtual void AdvanceQueue(const std::string& placement) = 0;
};

class IAdSignature {
public:
    virtual ~IAdSignature() = default;
    virtual std::string Signature() const = 0;
    virtual std::string Nonce() const = 0;
    virtual std::int64_t Timestamp() const = 0;
    virtual std::uint16_t CampaignId() const = 0;
    virtual std::string PromotedAppId() const = 0;
    virtual std::string PromotingAppId() const = 0;
};

class IWaterfallsSource {
public:
    using ControllerFunction = std::function<IAdUnitController*(AdUnit)>;

    virtual ~IWaterfallsSource() = default;
    virtual void Initialize(ControllerFunction controllers) = 0;
    virtual void Deinitialize() = 0;
    virtual engine::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(const std::string& promotedAppId,
                                                                                    AdUnit adUnit,
                                                                                    std::uint16_t fidelityType) = 0;
};

class IMoreGamesController {
public:
    virtual ~IMoreGamesController() = default;
    // The page's address and the displayed-ad record of every app on it, by product id.
    virtual void SetMoreGamesData(const std::string& contentUrl,
                                  const std::map<std::string, DisplayedAdInfo>& adInfos) = 0;
};

class IMoreGamesWaterfallSource {
public:
    virtual ~IMoreGamesWaterfallSource() = default;
    virtual void AttachMoreGamesController(IMoreGamesController* controller) = 0;
};

// ---- 4. Targets, filter ----------------------------------------------------------------------------

class IImpressionTarget {
public:
    virtual ~IImpressionTarget() = default;
    virtual std::int32_t Priority() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    // True when this target handled the impression.
    virtual engine::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

class IClickTarget {
public:
    virtual ~IClickTarget() = default;
    virtual std::int32_t Priority() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual engine::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

class IAdFilter {
public:
    virtual ~IAdFilter() = default;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual bool CanShowAd(const AdFilterArgs& args) = 0;
    virtual std::string GetIosSchema(const AdFilterArgs& args) = 0;
    virtual bool IsTargetAppNotInstalled(const AdFilterArgs& args) = 0;
};

}  // namespace Mirelo::CrossPromo
