/*
 * Sends an impression by requesting its tracking addresses one after another, repeating a failed
 * request at once without a pause. One address that answers is enough for the result to be true.
 */
#include "publisher/crosspromo/DefaultImpressionTarget.h"

#include "engine/types/Types.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"

ENGINE_REGISTER(Mirelo::CrossPromo::DefaultImpressionTarget, Mirelo::CrossPromo::IImpressionTarget);

namespace Mirelo::CrossPromo {

engine::SyncEvent<const DisplayedAdInfo&> DefaultImpressionTarget::Impression;

engine::Task<bool> DefaultImpressionTarget::ExecuteImpression(AdUnit, DisplayedAdInfo adInfo) {
    return Run(httpClient, std::move(adInfo));
}

// Static, with its own client, so the running task does not depend on the target object.
engine::Task<bool> DefaultImpressionTarget::Run(engine::HttpClient client, DisplayedAdInfo adInfo) {
    if (!adInfo.impressionTrackingUrls) throw ArgumentNullException("impressionTrackingUrls");
    bool anySuccess = false;
    const std::vector<std::string> addresses = *adInfo.impressionTrackingUrls;
    for (const std::string& address : addresses) {
        Log::InfoFormat("[CP] impression {0}", address);
        // Raised before the check for an empty address, so such an entry raises the event but
        // sends no request.
        Impression.Invoke(adInfo);
        if (address.empty()) continue;
        // Success ends only the attempts for this address. If the first of two fails three times
        // and the second answers 204, four requests were sent and the result is true.
        for (int attempt = 1; attempt <= Attempts; ++attempt) {
            const engine::HttpResponse response = co_await client.Get(address);
            if (response.status >= 200 && response.status <= 299 && response.ok()) {
                anySuccess = true;
                break;
            }
            if (response.status == 0) {
                Log::WarningFormat("[cp] Unexpected exception when sending impression.\n{0}", response.errorMessage);
            }
            Log::WarningFormat("[cp] Can't execute impression request on attempt {0} of 3.", attempt);
        }
    }
    co_return anySuccess;
}

}  // namespace Mirelo::CrossPromo
