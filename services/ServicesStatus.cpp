/*
 * Turns the ad manager's counters and flags, together with the SDK's banner visibility, into one
 * printable line.
 */
#include "services/ServicesStatus.h"

#include "publisher/sdk/LBSDK.h"
#include "services/AdManager.h"

namespace Tavik::Ads {

// The order decides: a banner actually on screen reads "shown" before the hidden and watching
// flags are looked at.
std::string ServicesStatus::BannerState() {
    if (!AdManager::banerIsActive) return "off";
    if (Vandrel::Lumbra::LBSDK::IsBannerVisible()) return "shown";
    if (AdManager::bannerHidden) return "hidden";
    return AdManager::isWatchingAd ? "behind an ad" : "loading";
}

std::string ServicesStatus::StatusText() {
    return "ads: " + std::to_string(AdManager::interstitialsShown) + " interstitials, " +
           std::to_string(AdManager::rewardedShown) + " rewarded, banner " + BannerState();
}

}  // namespace Tavik::Ads
