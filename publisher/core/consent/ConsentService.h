#pragma once
// ConsentService: holds the player's privacy consents and asks the configured consent views
// for them, at start for the types configured to be asked automatically and whenever a caller
// asks.
//
// Sections:
//   1. The service contract (IConsentService)
//   2. Start, stop and the view list
//
// The service keeps nothing on disk: the consent platform behind the views remembers the
// answers and gives them again whenever a view is shown. Requests run on the main thread and
// go on there after each view's answer, also when the answer came on another thread, so every
// event is raised on the main thread. The events themselves may be subscribed from any thread.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/types/Types.h"
#include "publisher/core/consent/IConsentService.h"

namespace Mirelo {

class ConsentService : public CoreService, public IConsentService {
public:
    ConsentService();
    ~ConsentService() override;

    // ---- 1. IConsentService

    engine::SyncEvent<ConsentType>& ConsentChanged() override { return consentChanged_; }
    engine::SyncEvent<ConsentType, const std::string&, ConsentStatus>& ConsentStatusChanged() override {
        return consentStatusChanged_;
    }
    engine::SyncEvent<const std::string&>& AskForConsentFailed() override { return askForConsentFailed_; }

    std::vector<Consent> GetConsents(ConsentType consentType) const override;
    ConsentStatus GetConsentStatus(const std::string& serviceId) const override;
    bool DidAskForConsent(ConsentType consentType) const override;
    bool DidAnswerConsent(ConsentType consentType) const override;
    engine::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) override;
    engine::Task<ConsentViewResult> OpenConsentManagementAsync() override;
    bool NoteWaitingForAnswer() override;

    // The union of the types of every configured view that was found.
    ConsentType SupportedConsentTypes() const { return supportedConsentTypes_; }

    // The fixed order in which consent types are asked for.
    static constexpr ConsentType ConsentPriority[] = {ConsentType::Legal, ConsentType::AdvertisingIdentifier};
    // The index of the first priority entry that shares a bit with `type`; the largest 32-bit
    // integer when none does.
    static int PriorityIndex(ConsentType type);

protected:
    // ---- 2. Start and stop

    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    struct ConsentViewInfo {
        const engine::TypeInfo* consentViewType = nullptr;
        ConsentType consentType = ConsentType::None;
        // A new view object on every call; view objects are never kept.
        std::unique_ptr<IConsentView> CreateInstance() const;
        std::string ShortName() const;
    };

    void BuildViewList();
    engine::Task<void> AskForConsentAutomatically();
    void ApplyConsentChange(const std::vector<Consent>& consents);

    std::vector<ConsentType> consentTypeValues_;
    std::shared_ptr<ConsentConfigNode> configNode_;
    // The last answer per outside service, and the order in which identifiers were first seen.
    std::map<std::string, Consent> consents_;
    std::vector<std::string> consentOrder_;
    std::vector<ConsentViewInfo> consentViewInfos_;
    ConsentType supportedConsentTypes_ = ConsentType::None;
    std::map<ConsentType, bool> didAskForConsent_;
    std::map<ConsentType, bool> didAnswerConsent_;
    // Views open and waiting for their answer, and whether the current wait was logged; read
    // from any thread.
    std::atomic<int> viewsWaiting_{0};
    std::atomic<bool> waitLogged_{false};

    engine::SyncEvent<ConsentType> consentChanged_;
    engine::SyncEvent<ConsentType, const std::string&, ConsentStatus> consentStatusChanged_;
    engine::SyncEvent<const std::string&> askForConsentFailed_;

    // Cleared when the service goes, so that a request still waiting for a view's answer ends
    // without touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Mirelo
