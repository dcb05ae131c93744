#pragma once
// FullScreenAdController: what the interstitial and rewarded controllers share. Each keeps the
// ads it made, by id, until the native view reports their close, and hands the view's events to
// them: a click to the ad's Click (OnAdClicked), the show result to its OnAdExecuted
// (OnAdExecuted), and the close to the unit's own hide (OnAdHidden, in the unit's controller).
// An event for an id that is no longer active is a warning that names the unit.
//
// `Ad` names its unit for those warnings in `EventLabel` ("interstitial", "rewarded").

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Guid.h"
#include "publisher/core/logging/Log.h"
#include "publisher/crosspromo/AdUnitControllerBase.h"

namespace Mirelo::CrossPromo {

template <class Ad>
class FullScreenAdController : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;

    std::shared_ptr<Ad> FindActiveAd(const std::string& id) const {
        std::lock_guard lock(activeAdsMutex_);
        auto found = activeAds.find(id);
        return found == activeAds.end() ? nullptr : found->second;
    }
    std::size_t ActiveAdCount() const {
        std::lock_guard lock(activeAdsMutex_);
        return activeAds.size();
    }

    // The view's events for the ad of an id (the unit's close is its controller's OnAdHidden).
    void OnAdClicked(const std::string& adId) {
        if (auto ad = FindActiveAd(adId)) {
            ad->Click();
        } else {
            Log::Warning(std::string("Received a 'clicked' event for ") + Ad::EventLabel +
                         " which is no longer available.");
        }
    }

    void OnAdExecuted(const std::string& adId, bool result) {
        if (auto ad = FindActiveAd(adId)) {
            ad->OnAdExecuted(result);
        } else {
            Log::Warning(std::string("Received an 'executed' event for ") + Ad::EventLabel +
                         " which is no longer available.");
        }
    }

protected:
    // A new ad for a ready entry, kept among the active ads until its close.
    std::shared_ptr<Ad> MakeActiveAd(const AdData& entry, const std::string& placement) {
        auto ad = std::make_shared<Ad>(engine::Guid::NewGuid().ToString(), entry.localHostAssetUrl(),
                                       entry.localContentAssetUrl(), DisplayedAdInfo::FromAdData(entry, placement));
        std::lock_guard lock(activeAdsMutex_);
        activeAds.emplace(ad->identifier(), ad);
        return ad;
    }

    // The active ad of a close: `hide` runs on it and the id leaves the active ads; without an
    // active ad, the warning.
    template <class Hide>
    void CloseActiveAd(const std::string& adId, Hide hide) {
        auto ad = FindActiveAd(adId);
        if (!ad) {
            Log::Warning(std::string("Received a 'hidden' event for ") + Ad::EventLabel +
                         " which is no longer available.");
            return;
        }
        hide(*ad);
        std::lock_guard lock(activeAdsMutex_);
        activeAds.erase(adId);
    }

    // The events that are not the unit's own.
    static void LogUnrecognizedEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for " + Ad::EventLabel + " with id " + adId +
                   " and data: " + data);
    }

private:
    mutable std::mutex activeAdsMutex_;
    std::map<std::string, std::shared_ptr<Ad>> activeAds;
};

}  // namespace Mirelo::CrossPromo
