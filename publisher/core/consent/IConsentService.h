#pragma once
// IConsentService: the one place the publisher's services and the game read the player's
// privacy consents from, and through which they ask for them.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "publisher/core/consent/Consent.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

class IConsentService : public virtual ICoreService {
public:
    // Once per single type whose answers were just applied.
    virtual engine::SyncEvent<ConsentType>& ConsentChanged() = 0;
    // Once per applied consent: (type, service identifier, status).
    virtual engine::SyncEvent<ConsentType, const std::string&, ConsentStatus>& ConsentStatusChanged() = 0;
    // With the error text of a failed request.
    virtual engine::SyncEvent<const std::string&>& AskForConsentFailed() = 0;

    // The consents of one single type; empty (with a warning) for None, All or a combination.
    virtual std::vector<Consent> GetConsents(ConsentType consentType) const = 0;
    // The stored status of an outside service; Unknown when it was never answered.
    virtual ConsentStatus GetConsentStatus(const std::string& serviceId) const = 0;
    // True when a view was shown for every single type in `consentType` (None: false).
    virtual bool DidAskForConsent(ConsentType consentType) const = 0;
    // True when answers were applied for every single type in `consentType` (None: false). A
    // view that was shown but has not answered, or failed, leaves its types unanswered.
    virtual bool DidAnswerConsent(ConsentType consentType) const = 0;
    virtual engine::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) = 0;
    virtual engine::Task<ConsentViewResult> OpenConsentManagementAsync() = 0;

    // True while a consent view is open and its answer not yet in. A service used before the
    // answer (an ad asked for, an event logged) finds its consent missing then, as expected:
    // it asks this before warning, and leaves its warning out when true. The first call of each
    // wait logs the warning "waiting for the consent answer", so the log says it once. Any
    // thread.
    virtual bool NoteWaitingForAnswer() = 0;
};

}  // namespace Mirelo
