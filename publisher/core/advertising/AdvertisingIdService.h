#pragma once
// The advertising-identifier service and the consent view that "asks" for the identifier's
// consent by fetching it.
//
// Sections:
//   1. AdvertisingIdConfigNode ("advertising_id")
//   2. AdvertisingIdService: the cached answer and the fetch that joins requests
//   3. AndroidAdvertisingIdService: the platform step through the publisher's Java class
//   4. AdvertisingIdentifierConsentView
//
// The identifier is never written to the log in the clear: log lines carry it masked.
//
// Threads. Requests start on the main thread; the platform answers on a thread of its own,
// where the answer is stored, the event raised and the pending result completed. Starting a
// fetch and finishing it each happen under one lock, so neither thread sees the other half
// done. A request awaiting the result on the main thread goes on there.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/device/JavaBridge.h"
#include "publisher/core/advertising/IAdvertisingIdService.h"
#include "publisher/core/config/ConfigNode.h"

namespace Mirelo {

// ---- 1. Configuration ---------------------------------------------------------------------------

// Settings for a desktop-editor implementation; nothing on the device reads them.
class AdvertisingIdConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "advertising_id";
    AdvertisingIdConfigNode();

    bool maskAdvertisingIdConsentValueWhenNotRequired = true;
    ConsentStatus editorAdvertisingIdConsentStatus = ConsentStatus::Granted;
    std::string editorAdvertisingId;

    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("maskAdvertisingIdConsentValueWhenNotRequired", maskAdvertisingIdConsentValueWhenNotRequired);
        v("editorAdvertisingIdConsentStatus", editorAdvertisingIdConsentStatus);
        v("editorAdvertisingId", editorAdvertisingId);
    }
};

// ---- 2. AdvertisingIdService --------------------------------------------------------------------

class AdvertisingIdService : public CoreService, public IAdvertisingIdService {
public:
    AdvertisingIdService();
    ~AdvertisingIdService() override;

    engine::SyncEvent<ConsentStatus>& ConsentStatusChanged() override { return consentStatusChanged_; }
    engine::Task<AdvertisingIdInfo> GetAdvertisingIdInfoAsync() override;
    ConsentStatus GetCachedConsentStatus() const override;

    // The last stored answer; none before the first.
    std::optional<AdvertisingIdInfo> CachedAdvertisingIdInfo() const;

    // Stores a platform answer and completes the running fetch with it. Any thread.
    void OnAdvertisingIdInfoReceived(const AdvertisingIdInfo& info);

    // What a platform answer reaches: the service while it lives, nothing once it is gone, so
    // that an answer arriving late on another thread never touches a destroyed service.
    class Receiver {
    public:
        explicit Receiver(AdvertisingIdService* service) : service_(service) {}
        // False when the service is gone.
        bool Deliver(const AdvertisingIdInfo& info);
        void Detach();

    private:
        // Recursive: a platform that answers inside the fetch call delivers from within a
        // delivery when the answer's continuation asks again.
        std::recursive_mutex mutex_;
        AdvertisingIdService* service_;
    };

protected:
    // Start and stop have nothing to do.
    void OnInitialize() override {}
    void OnDeinitialize() override {}

    // The platform step: asks the platform, which answers through OnAdvertisingIdInfoReceived.
    virtual void FetchAdvertisingIdInfo() = 0;

    const std::shared_ptr<Receiver>& receiver() const { return receiver_; }
    // Ends the running fetch (none when none runs) and hands back its pending result.
    std::optional<engine::TaskCompletionSource<AdvertisingIdInfo>> TakePending();
    // The class name in log lines.
    virtual std::string ClassName() const = 0;

private:
    engine::SyncEvent<ConsentStatus> consentStatusChanged_;
    mutable std::mutex mutex_;
    bool awaitingNativeResponse_ = false;
    std::optional<engine::TaskCompletionSource<AdvertisingIdInfo>> taskCompletionSource_;
    std::optional<AdvertisingIdInfo> cachedAdvertisingIdInfo_;
    std::shared_ptr<Receiver> receiver_;
};

// ---- 3. AndroidAdvertisingIdService -------------------------------------------------------------

class AndroidAdvertisingIdService final : public AdvertisingIdService {
public:
    static constexpr const char* NativeClassName = "com.mirelo.gaid.GoogleAdvertisingId";

protected:
    void FetchAdvertisingIdInfo() override;
    std::string ClassName() const override { return "AndroidAdvertisingIdService"; }
};

// The Java listener of one fetch.
class AndroidAdvertisingIdNativeProxy final : public engine::JavaProxy {
public:
    static constexpr const char* NativeListenerInterfaceName = "com.mirelo.gaid.engineproxy.EngineProxyListener";
    explicit AndroidAdvertisingIdNativeProxy(std::weak_ptr<AdvertisingIdService::Receiver> receiver);

private:
    void AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id, const std::string& errorMessage);
    std::weak_ptr<AdvertisingIdService::Receiver> receiver_;
};

// ---- 4. AdvertisingIdentifierConsentView --------------------------------------------------------

class AdvertisingIdentifierConsentView final : public IConsentView {
public:
    ConsentType SupportedConsentTypes() const override { return ConsentType::AdvertisingIdentifier; }
    // One consent for the identifier, with the fetched answer's status. Fails when no
    // advertising-identifier service runs.
    engine::Task<ConsentViewResult> Show() override;
    // There is no settings page for this consent: always fails.
    engine::Task<ConsentViewResult> ShowLegalConsentManagement() override;
};

}  // namespace Mirelo
