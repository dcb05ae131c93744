#pragma once
// Platform: the stand-ins of the outside SDKs and device services on this machine, made from
// one set of settings and installed together: their Java classes behind the JavaBridge and
// the browser behind engine::Browser.
//
// The game host uses Platform::Current(), made on first use from PlatformSettings::Load().
// Tests make their own with ScopedPlatform, which puts back the previous one when it ends,
// and script the stand-ins through the accessors (answers, delays, failures, threads).

#include <memory>
#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "platform/AdvertisingIdProvider.h"
#include "platform/AnalyticsSuite.h"
#include "platform/AttributionSdk.h"
#include "platform/CallbackDispatcher.h"
#include "platform/ConsentPlatform.h"
#include "platform/DeviceNotifications.h"
#include "platform/DeviceServices.h"
#include "platform/MediationSdk.h"
#include "platform/java/CrossPromotionViews.h"
#include "platform/java/JavaClasses.h"

namespace platform {

class Platform {
public:
    explicit Platform(engine::JsonNode settings);
    // Uninstalls itself when it is installed.
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The installed platform; made from the settings files and installed on first use.
    static Platform& Current();
    // Installs `next` in place of the current one (uninstalled and handed back). Null leaves
    // no platform installed; Current() then makes a new one.
    static std::unique_ptr<Platform> Exchange(std::unique_ptr<Platform> next);

    void Install();
    void Uninstall();
    bool isInstalled() const { return installed_; }

    const engine::JsonNode& settings() const { return settings_; }
    CallbackDispatcher& dispatcher() { return *dispatcher_; }
    LocalAnalyticsSuite& analytics() { return *analytics_; }
    LocalConsentPlatform& consent() { return *consent_; }
    LocalAdvertisingIdProvider& advertisingId() { return *advertisingId_; }
    LocalSystemBrowser& browser() { return *browser_; }
    LocalPackageManager& packages() { return *packages_; }
    DeviceLocale& locale() { return *locale_; }
    LocalMediationSdk& mediation() { return *mediation_; }
    LocalAttributionSdk& attribution() { return *attribution_; }
    std::shared_ptr<LocalAttributionSdk> attributionShared() const { return attribution_; }
    std::shared_ptr<LocalMediationSdk> mediationShared() const { return mediation_; }
    LocalNotificationService& notifications() { return *notifications_; }
    LocalSocialSdk& social() { return *social_; }
    CrossPromotionViews& crossPromotion() { return *crossPromotion_; }

    // Every callback thread of the stand-ins at once (tests).
    void SetCallbackThread(CallbackThread thread);

private:
    engine::JsonNode settings_;
    std::shared_ptr<CallbackDispatcher> dispatcher_;
    std::shared_ptr<LocalAnalyticsSuite> analytics_;
    std::shared_ptr<LocalConsentPlatform> consent_;
    std::shared_ptr<LocalAdvertisingIdProvider> advertisingId_;
    std::shared_ptr<LocalSystemBrowser> browser_;
    std::shared_ptr<LocalPackageManager> packages_;
    std::shared_ptr<DeviceLocale> locale_;
    std::shared_ptr<LocalMediationSdk> mediation_;
    std::shared_ptr<LocalAttributionSdk> attribution_;
    std::shared_ptr<LocalNotificationService> notifications_;
    std::shared_ptr<LocalSocialSdk> social_;
    std::shared_ptr<CrossPromotionViews> crossPromotion_;
    std::vector<std::string> registeredClasses_;
    bool installed_ = false;
};

// A platform for one test: the packaged settings merged with `overrides`, on the manual
// clock by default, installed for the scope.
class ScopedPlatform {
public:
    explicit ScopedPlatform(const engine::JsonNode& overrides = engine::JsonNode::object(), bool manualClock = true);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

    Platform& operator*() { return *platform_; }
    Platform* operator->() { return platform_; }

private:
    Platform* platform_ = nullptr;
    std::unique_ptr<Platform> previous_;
};

}  // namespace platform
