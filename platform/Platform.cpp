#include "platform/Platform.h"

#include <mutex>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "engine/device/Browser.h"
#include "platform/PlatformSettings.h"

namespace platform {

namespace {

std::mutex& CurrentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Platform>& CurrentSlot() {
    // A platform still installed at exit ends with this slot and uninstalls itself from the
    // browser and the Java bridge. Their registries are touched first, so that they are made
    // before the slot and therefore end after it.
    static const bool registriesFirst = [] {
        (void)engine::Browser::openedUrls();
        (void)engine::JavaBridge::IsRegistered("");
        return true;
    }();
    (void)registriesFirst;
    static std::unique_ptr<Platform> current;
    return current;
}

}  // namespace

Platform::Platform(engine::JsonNode settings)
    : settings_(std::move(settings)),
      dispatcher_(std::make_shared<CallbackDispatcher>()),
      analytics_(std::make_shared<LocalAnalyticsSuite>(dispatcher_, settings_)),
      consent_(std::make_shared<LocalConsentPlatform>(dispatcher_, settings_)),
      advertisingId_(std::make_shared<LocalAdvertisingIdProvider>(dispatcher_, settings_)),
      browser_(std::make_shared<LocalSystemBrowser>()),
      packages_(std::make_shared<LocalPackageManager>(settings_)),
      locale_(std::make_shared<DeviceLocale>(settings_)),
      mediation_(std::make_shared<LocalMediationSdk>(dispatcher_, settings_)),
      attribution_(std::make_shared<LocalAttributionSdk>(dispatcher_, settings_)),
      notifications_(std::make_shared<LocalNotificationService>(settings_)),
      social_(std::make_shared<LocalSocialSdk>(dispatcher_, settings_)),
      crossPromotion_(std::make_shared<CrossPromotionViews>(dispatcher_, settings_)) {}

Platform::~Platform() {
    Uninstall();
    // Answers still queued hold the stand-ins; the dispatcher drops them when it ends, and it
    // ends here unless a Java object handed out earlier still holds a stand-in.
}

Platform& Platform::Current() {
    std::lock_guard lock(CurrentMutex());
    auto& current = CurrentSlot();
    if (!current) {
        current = std::make_unique<Platform>(PlatformSettings::Load());
        current->Install();
    }
    return *current;
}

std::unique_ptr<Platform> Platform::Exchange(std::unique_ptr<Platform> next) {
    std::lock_guard lock(CurrentMutex());
    auto& current = CurrentSlot();
    std::unique_ptr<Platform> previous = std::move(current);
    if (previous) previous->Uninstall();
    current = std::move(next);
    if (current) current->Install();
    return previous;
}

void Platform::Install() {
    registeredClasses_ = RegisterJavaClasses(JavaClassServices{analytics_, consent_, advertisingId_, packages_, locale_});
    for (auto& name : crossPromotion_->Register()) registeredClasses_.push_back(std::move(name));
    std::weak_ptr<LocalSystemBrowser> browser = browser_;
    engine::Browser::SetHandler([browser](const std::string& url) {
        if (auto target = browser.lock()) target->OpenURL(url);
    });
    installed_ = true;
}

void Platform::Uninstall() {
    if (!installed_) return;
    for (const auto& name : registeredClasses_) engine::JavaBridge::UnregisterClass(name);
    registeredClasses_.clear();
    engine::Browser::SetHandler(nullptr);
    installed_ = false;
}

void Platform::SetCallbackThread(CallbackThread thread) {
    analytics_->SetCallbackThread(thread);
    consent_->SetCallbackThread(thread);
    advertisingId_->SetCallbackThread(thread);
    attribution_->SetCallbackThread(thread);
}

ScopedPlatform::ScopedPlatform(const engine::JsonNode& overrides, bool manualClock) {
    engine::JsonNode settings = PlatformSettings::Load();
    PlatformSettings::Merge(settings, overrides);
    auto platform = std::make_unique<Platform>(std::move(settings));
    platform->dispatcher().UseManualClock(manualClock);
    platform_ = platform.get();
    previous_ = Platform::Exchange(std::move(platform));
}

ScopedPlatform::~ScopedPlatform() {
    std::unique_ptr<Platform> mine = Platform::Exchange(std::move(previous_));
    // `mine` ends here, after the previous platform is back in place.
}

}  // namespace platform
