/*
 * Turns each impression's revenue into a running lifetime total and sends events as the total
 * passes a series of floors. Initialize reads the stored total first and then places three floor
 * positions by it, so floors passed in earlier runs are not sent again. TrackImpression drives the
 * rest: the per-impression event, the new total with its analytics and attribution milestones, and
 * last the Facebook milestones, which compare against that new total. Remote configuration
 * supplies the switches and the source lists, and is bound and unbound as the core starts and
 * stops.
 */
#include "publisher/sdk/AdImpressionTracker.h"

#include <cctype>
#include <cstdio>

#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/text/Format.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/social/IFacebookService.h"
#include "publisher/sdk/AppsFlyerProvider.h"

ENGINE_REGISTER(Vandrel::Lumbra::AdImpressionTracker, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::FilteredLogger::Log;

namespace {

Mirelo::IFirebaseRemoteConfigService* RemoteConfig() {
    return Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>();
}

// The casts to unsigned char matter because std::isspace is undefined for negative values other
// than EOF. Text of blanks alone gives an empty string.
std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string Upper(const std::string& text) { return engine::ToUpper(text, engine::Culture::Invariant()); }

// "0.1" -> "0_1", "1" -> "1": the floor in the invariant culture's shortest form.
std::string FloorName(double floor) {
    std::string text = engine::ToString(floor, engine::Culture::Invariant());
    for (char& c : text) {
        if (c == '.') c = '_';
    }
    return text;
}

// The last index whose floor is <= revenue, stopping at the first floor above it.
int StartIndex(const std::vector<double>& floors, double revenue) {
    // The floors must be in ascending order, as the scan ends at the first larger one. With
    // revenueFloors and 0.35 it passes 0, 0.1, 0.2 and 0.3, stops at 0.4 and returns 3; an empty
    // list or a revenue below the first floor gives 0.
    int index = 0;
    for (std::size_t i = 0; i < floors.size(); ++i) {
        if (floors[i] > revenue) break;
        index = static_cast<int>(i);
    }
    return index;
}

// The social-network wrapper; none when it does not run.
Mirelo::IFacebookService* Facebook() { return Mirelo::Core::GetService<Mirelo::IFacebookService>(); }

}  // namespace

void AdImpressionTracker::Initialize() {
    if (Mirelo::Core::IsInitialized()) BindFirebaseRemoteConfigEvents();
    // Subscribed even when the core already runs, so a later restart of the core binds again.
    coreStarted_ = Mirelo::Core::InitializationSucceeded().Add(this, [this] { OnCoreInitializationSucceeded(); });
    coreStopping_ = Mirelo::Core::WillDeinitialize().Add(this, [this] { OnCoreWillDeinitialize(); });
    GetLifetimeRevenue();
    CalculateActualFbFloor();
    CalculateActualFloors();
}

void AdImpressionTracker::OnCoreInitializationSucceeded() { BindFirebaseRemoteConfigEvents(); }

void AdImpressionTracker::OnCoreWillDeinitialize() { UnbindCoreIapEvents(); }

void AdImpressionTracker::OnDestroyed() {
    UnbindCoreIapEvents();
    Mirelo::Core::InitializationSucceeded().Remove(coreStarted_);
    Mirelo::Core::WillDeinitialize().Remove(coreStopping_);
}

void AdImpressionTracker::BindFirebaseRemoteConfigEvents() {
    auto* remote = RemoteConfig();
    if (!remote) return;
    // Dropping the earlier subscription first keeps a repeated bind from running the handler twice
    // per load.
    UnbindCoreIapEvents();
    // Values already loaded are applied at once rather than waiting for the next load event.
    if (remote->IsRemoteConfigLoaded()) GetConfiguration(remote->RemoteConfig());
    boundRemoteConfig_ = remote;
    remoteLoaded_ = remote->RemoteConfigLoadingSucceeded().Add(this, [this](const Mirelo::RemoteConfigValues& values) {
        GetConfiguration(values);
    });
}

void AdImpressionTracker::UnbindCoreIapEvents() {
    // Remove runs only while the core still hands out the same service, so a pointer to a replaced
    // or vanished service is compared but not dereferenced.
    if (boundRemoteConfig_ && RemoteConfig() == boundRemoteConfig_) {
        boundRemoteConfig_->RemoteConfigLoadingSucceeded().Remove(remoteLoaded_);
    }
    boundRemoteConfig_ = nullptr;
    remoteLoaded_ = {};
}

void AdImpressionTracker::GetConfiguration(const Mirelo::RemoteConfigValues& values) {
    ReadWhitelist(facebookWhitelist, "FB_REVENUE_WHITELIST", values);
    ReadWhitelist(facebookBlacklist, "FB_REVENUE_BLACKLIST", values);
    ReadWhitelist(appsFlyerWhitelist, "AF_REVENUE_WHITELIST", values);
    ReadWhitelist(appsFlyerBlacklist, "AF_REVENUE_BLACKLIST", values);
}

void AdImpressionTracker::ReadWhitelist(std::set<std::string>& list, const std::string& key,
                                        const Mirelo::RemoteConfigValues& values) {
    // Cleared first, so a key missing from the new values leaves an empty list instead of the
    // former one.
    list.clear();
    auto it = values.find(key);
    if (it == values.end()) return;
    std::size_t start = 0;
    const std::string& text = it->second;
    // The end of the text counts as a comma at text.size(), which moves start to size + 1 and ends
    // the loop. "a, b,,c" yields "a", "b" and "c": the empty piece is skipped and blanks are
    // trimmed.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) {
            std::string piece = Trim(text.substr(start, comma - start));
            if (!piece.empty()) list.insert(piece);
        }
        start = comma + 1;
    }
}

bool AdImpressionTracker::IsWhitelisted(const std::string& source, const std::set<std::string>& whitelist,
                                        const std::set<std::string>& blacklist) {
    // The blacklist wins over the whitelist, and an empty whitelist admits every source that is
    // not blacklisted.
    if (blacklist.count(source)) return false;
    if (!whitelist.empty()) return whitelist.count(source) > 0;
    return true;
}

std::string AdImpressionTracker::AdSource() {
    auto& store = engine::PreferenceStore::Current();
    return store.HasKey("LBSDK_ad_source") ? store.GetString("LBSDK_ad_source") : std::string("unknown");
}

bool AdImpressionTracker::IsFbWhitelisted() const {
    const std::string source = AdSource();
    const bool listed = IsWhitelisted(source, facebookWhitelist, facebookBlacklist);
    Log::InfoFormat("AdImpressionTracker :: IsFbWhitelisted :: source=>{0} :: isWhitelisted=>{1}", source, listed);
    return listed;
}

bool AdImpressionTracker::IsAfWhitelisted() const {
    const std::string source = AdSource();
    const bool listed = IsWhitelisted(source, appsFlyerWhitelist, appsFlyerBlacklist);
    Log::InfoFormat("AdImpressionTracker :: IsAfWhitelisted :: source=>{0} :: isWhitelisted=>{1}", source, listed);
    return listed;
}

std::string AdImpressionTracker::RemoteValue(const std::string& key) {
    auto* remote = RemoteConfig();
    // Empty text never equals "TRUE", so the switches tested against it stay off until
    // configuration has loaded.
    if (!remote || !remote->IsRemoteConfigLoaded()) return "";
    auto it = remote->RemoteConfig().find(key);
    return it == remote->RemoteConfig().end() ? std::string() : it->second;
}

void AdImpressionTracker::GetLifetimeRevenue() {
    lifetimeRevenue = 0.0;
    auto& store = engine::PreferenceStore::Current();
    if (!store.HasKey(LifetimeRevenueKey)) return;
    const std::string text = store.GetString(LifetimeRevenueKey);
    auto parsed = engine::ParseDouble(Trim(text), engine::Culture::Invariant());
    if (parsed) {
        lifetimeRevenue = parsed.value();
        return;
    }
    // The next impression overwrites the stored text; the old one is kept aside first so the
    // earned total is not lost without a trace.
    store.SetString(std::string(LifetimeRevenueKey) + ".unreadable", text);
    Log::Warning("AdImpressionTracker :: stored lifetime revenue is unreadable (kept aside): " + text);
}

void AdImpressionTracker::CalculateActualFloors() {
    actualFloor = StartIndex(revenueFloors, lifetimeRevenue);
    actualAppsFlyerFloor = StartIndex(revenueAppsFlyerFloors, lifetimeRevenue);
}

void AdImpressionTracker::CalculateActualFbFloor() { actualFbFloor = StartIndex(fbImpressionFloors, lifetimeRevenue); }

void AdImpressionTracker::TrackImpression(const std::string& /*adMediation*/, std::optional<double> revenue) {
    ++impressions_;
    SentAdImpressionEventToFacebook(revenue);
    IncreaseLifetimeRevenue(revenue);
    TrackImpressionInFacebook();
}

void AdImpressionTracker::SentAdImpressionEventToFacebook(std::optional<double> revenue) {
    auto* facebook = Facebook();
    // Upper-casing the value lets "true" switch this event on as well.
    if (Upper(RemoteValue("FB_TRACKING_AD_IMPRESSION")) != "TRUE" || !facebook || !facebook->IsSdkInitialized()) return;
    const double value = revenue.value_or(0.0);
    Log::Info("AdImpressionTracker :: SentAdImpressionEventToFacebook :: AdImpression with revenue = " +
              engine::ToString(value, engine::Culture::Invariant()));
    facebook->LogEvent("AdImpression", static_cast<float>(value), {{"fb_currency", std::string("USD")}});
}

void AdImpressionTracker::IncreaseLifetimeRevenue(std::optional<double> revenue) {
    if (revenue) lifetimeRevenue += *revenue;
    auto* analytics = Mirelo::Core::GetService<Mirelo::IFirebaseService>();
    // One impression can cross several floors, and each gets its own event. From 0.15 at position
    // 1, a revenue of 0.2 gives 0.35: "ad_revenue_over_0_2" and "ad_revenue_over_0_3" are logged
    // and the position ends at 3. The total must be above the floor, not equal to it.
    for (int i = actualFloor + 1; i < static_cast<int>(revenueFloors.size()) && lifetimeRevenue > revenueFloors[i]; ++i) {
        actualFloor = i;
        if (analytics) analytics->LogEventOnce("ad_revenue_over_" + FloorName(revenueFloors[i]));
    }
    for (int i = actualAppsFlyerFloor + 1;
         i < static_cast<int>(revenueAppsFlyerFloors.size()) && lifetimeRevenue > revenueAppsFlyerFloors[i]; ++i) {
        // The position moves before the switch and the source are checked, so a floor passed while
        // either says no is not sent later.
        actualAppsFlyerFloor = i;
        if (RemoteValue("AF_TRACKING_IMPRESSION") == "TRUE" && IsAfWhitelisted()) {
            if (IAttributionBackend* attribution = AppsFlyerProvider::Attribution()) {
                attribution->SendEvent("ad_revenue_over_" + FloorName(revenueAppsFlyerFloors[i]), {});
            }
        }
    }
    engine::PreferenceStore::Current().SetString(LifetimeRevenueKey,
                                                  engine::ToString(lifetimeRevenue, engine::Culture::Invariant()));
}

void AdImpressionTracker::TrackImpressionInFacebook() {
    // A total equal to the floor is enough here. The loop starts one past the current position, so
    // the floor at index 0 is not reported.
    for (int i = actualFbFloor + 1; i < static_cast<int>(fbImpressionFloors.size()) && lifetimeRevenue >= fbImpressionFloors[i];
         ++i) {
        // SentImpressionToFacebook reads this position, so it has to be set before the call.
        actualFbFloor = i;
        SentImpressionToFacebook();
    }
}

void AdImpressionTracker::SentImpressionToFacebook() {
    char text[32];
    // Two decimals keep the event names uniform: 0.1 becomes "0.10" and then
    // "ad_revenue_0_10_usd", while 20 becomes "ad_revenue_20_00_usd".
    std::snprintf(text, sizeof text, "%.2f", fbImpressionFloors[actualFbFloor]);
    std::string floor = text;
    const std::size_t point = floor.find('.');
    const std::string whole = floor.substr(0, point);
    const std::string fraction = point == std::string::npos ? "00" : floor.substr(point + 1);
    auto* facebook = Facebook();
    if (IsFbWhitelisted() && facebook) facebook->LogEvent("ad_revenue_" + whole + "_" + fraction + "_usd");
    // The purchase does not depend on the source lists used above. With the default floors,
    // indexes 1 to 10 stand for 0.1 to 1, so ten purchases of 0.1 add up to 1 dollar, and higher
    // floors log none.
    if (actualFbFloor <= MaxFbEventFloor && RemoteValue("FB_TRACKING_IMPRESSION") == "TRUE" && facebook &&
        facebook->IsSdkInitialized()) {
        facebook->LogPurchase(0.1f, "USD");
        Log::Info("AdImpressionTracker :: SentImpressionToFacebook :: Log :: Purchase 0.1$");
    }
}

}  // namespace Vandrel::Lumbra
