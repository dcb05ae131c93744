#pragma once
// IAdvertisingIdService: the device's advertising identifier and whether the user limited ad
// tracking. The limit flag is the user's consent to the identifier's use: not limited is
// Granted, limited is Denied, and no answer yet is Unknown.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "publisher/core/consent/Consent.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

struct AdvertisingIdInfo {
    bool IsSupported = false;
    std::string Id;
    Mirelo::ConsentStatus ConsentStatus = Mirelo::ConsentStatus::Unknown;
    // Empty when the platform gave no error.
    std::string ErrorMessage;
};

class IAdvertisingIdService : public virtual ICoreService {
public:
    // Raised with the new status when an answer changes the cached one (also the first answer).
    // It comes on the thread the platform answers on.
    virtual engine::SyncEvent<ConsentStatus>& ConsentStatusChanged() = 0;
    // The answer of a platform fetch: a new one, or the one already running.
    virtual engine::Task<AdvertisingIdInfo> GetAdvertisingIdInfoAsync() = 0;
    // The cached answer's status; Unknown before any answer.
    virtual ConsentStatus GetCachedConsentStatus() const = 0;
};

}  // namespace Mirelo
