#pragma once
// QuentaIdentity: what both of the ad-server connector's clients (the waterfall source and the
// impression target) know of the user and the app when they call the server: the advertising
// identifier as far as the user's consent allows it, the vendor identifier, the store
// application identifier, and the services the identifier comes from. Each client's state
// extends it with its own.

#include <mutex>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/net/HttpClient.h"
#include "publisher/core/advertising/IAdvertisingIdService.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/crosspromo/QuentaConfigNode.h"

namespace Mirelo::CrossPromo {

struct QuentaIdentity {
    // Guards `active` and `idfa`: the identifier fetch writes them on any thread.
    mutable std::mutex mutex;
    bool active = false;
    std::string idfa = QuentaConfigNode::ZeroIdfa;
    std::optional<std::string> idfv;
    std::string appId;
    engine::HttpClient client;
    IConsentService* consent = nullptr;
    IAdvertisingIdService* advertisingId = nullptr;
    engine::Subscription consentSubscription;

    std::string Idfa() const;
    void SetIdfa(std::string value);
    bool IsActive() const;
    void SetActive(bool value);

    // Takes the platform's answer to the identifier fetch: its identifier when it has one,
    // otherwise the zero identifier, with a log line saying why.
    void ApplyAdvertisingIdInfo(const AdvertisingIdInfo& info);
    // Without a consent service to go by, requests carry the zero identifier only.
    void UseZeroIdfaWithoutConsentService();
};

}  // namespace Mirelo::CrossPromo
