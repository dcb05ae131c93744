/*
 * Supplies the ad mechanism components through three replaceable makers. Each accessor owns a
 * static std::function that starts as the default maker and is returned by reference, so assigning
 * to the result changes what later callers get until Reset.
 */
#include "publisher/sdk/AdMechanisms.h"

#include "engine/scene/SceneObject.h"
#include "publisher/sdk/BannerMechanism.h"
#include "publisher/sdk/InterstitialMechanism.h"
#include "publisher/sdk/RewardedMechanism.h"

namespace Vandrel::Lumbra {

namespace {

IInterstitialMechanism* MakeInterstitial(engine::SceneObject& object) {
    return object.AddComponent<InterstitialMechanism>();
}
IRewardedMechanism* MakeRewarded(engine::SceneObject& object) { return object.AddComponent<RewardedMechanism>(); }
IBannerMechanism* MakeBanner(engine::SceneObject& object) { return object.AddComponent<BannerMechanism>(); }

}  // namespace

const char* AdOriginName(AdOrigin origin) {
    switch (origin) {
        case AdOrigin::Mediated: return "mediated";
        case AdOrigin::CrossPromotion: return "cross-promotion";
        // None leaves the switch and shares the final return with values outside the enumeration.
        case AdOrigin::None: break;
    }
    return "none";
}

AdMechanismFactory::InterstitialMaker& AdMechanismFactory::Interstitial() {
    static InterstitialMaker maker = MakeInterstitial;
    return maker;
}

AdMechanismFactory::RewardedMaker& AdMechanismFactory::Rewarded() {
    static RewardedMaker maker = MakeRewarded;
    return maker;
}

AdMechanismFactory::BannerMaker& AdMechanismFactory::Banner() {
    static BannerMaker maker = MakeBanner;
    return maker;
}

void AdMechanismFactory::Reset() {
    // Assigning through the accessors works whether or not a maker was used before, as the first
    // call creates it.
    Interstitial() = MakeInterstitial;
    Rewarded() = MakeRewarded;
    Banner() = MakeBanner;
}

}  // namespace Vandrel::Lumbra
