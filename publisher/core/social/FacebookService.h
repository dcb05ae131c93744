#pragma once
// The social-network wrapper: FacebookConfigNode ("facebook") and FacebookService.
//
// Start. The service reads its node and follows the consent service. Unless the SDK is up or
// automatic start is off, it starts the SDK at once when the advertising-identifier answer is
// cached, or else, one frame later, fetches the identifier when the legal consent was asked
// and the identifier's was not (otherwise it waits for a consent change).
//
// Completion. Once the SDK is up the service passes both consents, reports the app's
// activation, sends the held events in order and raises SdkInitialized. It does so exactly
// once, also when another part of the program started the SDK: it looks at its start, every
// frame until the SDK is up, and at every later call.
//
// Held events. Events logged before completion wait in a queue of at most MaxQueuedEvents;
// past that the oldest is dropped, with one warning (the first drop's).
//
// Threads. Everything runs on the main thread; the identifier's answer and its status event
// come on the platform's thread and are handed to the main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/routines/Routine.h"
#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/consent/Consent.h"
#include "publisher/core/social/IFacebookService.h"

namespace platform {
class LocalSocialSdk;
}

namespace Mirelo {

// Supplies a configuration key's Android and iOS values from an outside project file.
class IVrsdkConfigurationImporter {
public:
    virtual ~IVrsdkConfigurationImporter() = default;
    // Empty when the platform's file does not set the key.
    virtual std::string GetAndroidValue(const std::string& key) const = 0;
    virtual std::string GetIosValue(const std::string& key) const = 0;
};

class FacebookConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "facebook";

    std::string appId;  // a setting
    std::string displayName;
    std::string clientToken;  // a setting; never logged
    bool initializeAutomatically = true;
    bool cookie = true;
    bool status = true;
    bool xfbml = false;
    bool enableContentProvider = true;  // read by nothing on the device

    // Takes "Facebook_appId" and "Facebook_displayName": the value set on one platform, or on
    // both when they agree; two different values are an error that leaves the field as it is.
    void ImportConfigurationFromVrsdk(const IVrsdkConfigurationImporter& importer);

    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("appId", appId);
        v("displayName", displayName);
        v("clientToken", clientToken);
        v("initializeAutomatically", initializeAutomatically);
        v("cookie", cookie);
        v("status", status);
        v("xfbml", xfbml);
        v("enableContentProvider", enableContentProvider);
    }
};

// Records of the legacy plug-in interface; nothing in this program makes them.
struct FacebookLoginResult {
    std::string accessToken;
};
struct Push {
    std::string text;
    std::string additionalData;
    std::string when;
    std::int32_t type = 0;
};

struct FbEvent {
    std::string eventName;
    FacebookParameters parameters;
    std::optional<float> eventValue;
};

class FacebookService final : public CoreService, public IFacebookService {
public:
    static constexpr const char* ConsentTemplateId = "ocv9HNX_g";
    static constexpr const char* NotInitializedText =
        "Facebook is not Initialized, check if method is not invoked too fast and if configuration is correct.";
    static constexpr std::size_t MaxQueuedEvents = 1000;

    FacebookService();
    ~FacebookService() override;

    engine::SyncEvent<>& SdkInitialized() override { return sdkInitialized_; }
    engine::SyncEvent<>& ViewWillShow() override { return viewWillShow_; }
    engine::SyncEvent<>& ViewClosed() override { return viewClosed_; }

    bool IsSdkInitialized() const override;
    bool IsLoggedIn() const override;
    void InitializeSdk() override;
    void InitializeSdkAfterConsent() override;

    void FacebookLogin(const std::vector<std::string>& permissions, Callback<LoginResult> callback) override;
    void FacebookLogin(const std::vector<std::string>& permissions, bool readPermission,
                       Callback<LoginResult> callback) override;
    void FacebookLogout() override;

    void LogEvent(const std::string& logEventName) override;
    void LogEvent(const std::string& logEventName, std::optional<float> valueToSum,
                  const FacebookParameters& parameters) override;
    void LogPurchase(float purchaseValue, const std::string& currency) override;
    void LogPurchase(float purchaseValue, const std::string& currency, const FacebookParameters& parameters) override;
    void LogLevelEvent(std::int32_t level) override;
    void LogCompletedTutorial(const std::string& contentId, bool success) override;
    void LogSpentCreditsEvent(const std::string& contentId, const std::string& contentType, float totalValue) override;

    void GraphApiCall(const std::string& query, HttpMethod method, Callback<GraphApiResult> callback) override;
    void GraphApiCall(const std::string& query, HttpMethod method, const GraphForm& form,
                      Callback<GraphApiResult> callback) override;
    void GraphApiCall(const std::string& query, HttpMethod method, const std::map<std::string, std::string>& formData,
                      Callback<GraphApiResult> callback) override;
    void ShareLink(const std::string& link, Callback<ShareResult> callback) override;
    void Invite(const std::string& message, Callback<InviteResult> callback) override;

    // The events held for the SDK, oldest first.
    std::size_t QueuedEventCount() const { return eventsQueue_ ? eventsQueue_->size() : 0; }

protected:
    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    platform::LocalSocialSdk& Sdk() const;
    // True when the SDK is up; runs the completion duties first when they are still due.
    bool SdkReady();
    // True when ready; else warns for `operation`.
    bool ReadyFor(const char* operation);
    void OnInitComplete();
    void CompleteInitialization();
    // The SDK shows (hidden: the game is hidden) or closes its own full-screen view.
    void OnHideUnity(bool hidden);
    void OnConsentChanged(ConsentType type);
    void OnAdvertisingIdStatusChanged(ConsentStatus status);
    void FetchAdvertisingId();
    // One frame on, fetches the identifier when the legal consent was asked and its own was not.
    void StartConsentWait();
    engine::Routine WaitForConsent();
    void PassConsents();
    void SetLegalConsent(ConsentStatus status);
    void SetAdvertisingIdConsent(ConsentStatus status);
    ConsentStatus AdvertisingIdStatus() const;
    void SendEvent(const FbEvent& event);
    void QueueEvent(FbEvent event);
    void HandleEvent(const char* operation, FbEvent event);
    void WatchForOtherStart();
    void StopWatching();

    std::shared_ptr<FacebookConfigNode> configNode_;
    bool initStarted_ = false;
    std::unique_ptr<std::deque<FbEvent>> eventsQueue_;
    engine::SyncEvent<> sdkInitialized_;
    engine::SyncEvent<> viewWillShow_;
    engine::SyncEvent<> viewClosed_;

    bool completed_ = false;
    bool startRequested_ = false;
    bool dropWarned_ = false;
    engine::Subscription consentChanged_;
    engine::Subscription consentFailed_;
    engine::Subscription advertisingIdChanged_;
    engine::Subscription frame_;
    // Shared with callbacks that may outlive the service: false once it stops.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Mirelo
