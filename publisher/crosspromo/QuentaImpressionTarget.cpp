/*
 * Reports the display of an ad to the ad server when the ad's first impression address is empty.
 * Initialize fills the shared state with the app id and the services, and starts an identifier
 * fetch if consent is already granted. ExecuteImpression then turns one ad into a payload and
 * hands it to a coroutine that posts it. Consent is asked again at each impression, so an
 * identifier stored earlier is not sent once consent is gone. Fetches and consent callbacks work
 * on the state block, not on the target.
 */
#include "publisher/crosspromo/QuentaImpressionTarget.h"

#include <stdexcept>

#include "engine/types/Types.h"
#include "publisher/core/json/JsonHttpContent.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/metadata/ApplicationMetadataService.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/crosspromo/QuentaIdentity.h"

ENGINE_REGISTER(Mirelo::CrossPromo::QuentaImpressionTarget, Mirelo::CrossPromo::IImpressionTarget);

namespace Mirelo::CrossPromo {

// Adds nothing to the identity. As a type of its own it lets the header hold a pointer without
// including the identity.
struct QuentaImpressionTarget::State : QuentaIdentity {};

namespace {

using StatePtr = std::shared_ptr<QuentaImpressionTarget::State>;

// The state is taken by value, so the coroutine keeps it alive across the wait even if the target
// is destroyed meanwhile.
engine::Task<void> FetchIdentifier(StatePtr state) {
    try {
        IAdvertisingIdService* service = state->advertisingId;
        if (!service) {
            state->SetIdfa(QuentaConfigNode::ZeroIdfa);
            co_return;
        }
        state->ApplyAdvertisingIdInfo(co_await service->GetAdvertisingIdInfoAsync());
    } catch (const std::exception& e) {
        // The identifier held before a throw stays in place.
        Log::Error("[quenta] Error fetching Advertising Identifier. " + std::string(e.what()));
    }
}

// Only a granted status acts. The other two leave a stored identifier as it is, because
// ExecuteImpression looks at the status again before it reads that value.
void ProcessStatus(const StatePtr& state, ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Granted:
            engine::Forget(FetchIdentifier(state), "cross-promotion identifier fetch");
            return;
        case ConsentStatus::Unknown:
        case ConsentStatus::Denied:
            return;
    }
    Exceptions::Throw(ArgumentOutOfRangeException("status"));
}

// These strings go to the server as the event's ad unit type. The embedded square is "default"
// here, while the queue query of the waterfall source calls it "video".
std::string PlacementName(AdUnit adUnit) {
    switch (adUnit) {
        case AdUnit::EmbeddedSquare: return "default";
        case AdUnit::Banner: return "banner";
        case AdUnit::Interstitial: return "interstitial";
        case AdUnit::Rewarded: return "rewarded";
        default: break;
    }
    // A value of 7, for example, gives "Actual value was 7." in the message.
    throw ArgumentOutOfRangeException("adUnit", "Actual value was " + std::to_string(static_cast<int>(adUnit)) + ".");
}

// Posts the event once. The event carries no identifier of its own, so a server that recorded
// it but whose answer was lost would count a second post as a second display: a failed send is
// logged and never repeated, and it never fails towards the caller.
engine::Task<void> SendRequest(engine::HttpClient client, std::string address, EventPayload payload) {
    try {
        const JsonHttpContent content(payload);
        // The content and the address live in the coroutine frame, so they outlast the wait for
        // the answer.
        const engine::HttpResponse response = co_await client.Post(address, content.Body(), content.ContentType());
        // A status of 0 means that no HTTP answer came, so the client's error kind is logged
        // instead of a code. This must come before the range test below, which 0 would also match.
        if (response.status == 0) {
            Log::WarningFormat("[quenta] Failed to send impression event.\nException:{0}\nMessage:\n{1}",
                               std::string(engine::HttpErrorKindName(response.error)), response.errorMessage);
        } else if (response.status < 200 || response.status > 299) {
            Log::ErrorFormat("[quenta] Impression event failed server-side.\nHttp code:{0}\nMessage:\n{1}\nPayload: {2}",
                             response.status, response.body, content.Text());
        }
    } catch (const std::exception& e) {
        Log::ErrorFormat("[quenta] Impression event failed client-side.\nException:{0}\nMessage:\n{1}",
                         engine::Types::FullName(typeid(e)), std::string(e.what()));
    }
}

// The result is true whatever the server said, because SendRequest logs its failures instead of
// passing them on.
engine::Task<bool> SendAndHandle(engine::HttpClient client, std::string address, EventPayload payload) {
    co_await SendRequest(std::move(client), std::move(address), std::move(payload));
    co_return true;
}

}  // namespace

QuentaImpressionTarget::QuentaImpressionTarget() : state_(std::make_shared<State>()) {}

// Removes the consent subscription even if the owner never called Deinitialize. A second call
// finds the handle empty and removes nothing.
QuentaImpressionTarget::~QuentaImpressionTarget() { Deinitialize(); }

std::string QuentaImpressionTarget::idfa() const { return state_->Idfa(); }

void QuentaImpressionTarget::Initialize() {
    auto* metadata = Core::GetService<IApplicationMetadataService>();
    // Without a metadata service the default identifier is sent. The waterfall source uses an
    // empty one in that case and sends no query.
    state_->appId = metadata ? metadata->StoreApplicationIdentifier()
                             : std::string(ApplicationMetadataService::DefaultApplicationIdentifier);
    state_->idfv.reset();
    // Both services must be in the state before ProcessStatus runs, since the fetch it starts
    // reads the advertising service from there.
    state_->consent = Core::GetService<IConsentService>();
    state_->advertisingId = Core::GetService<IAdvertisingIdService>();
    state_->SetActive(true);
    if (state_->consent && state_->advertisingId) {
        ProcessStatus(state_, state_->advertisingId->GetCachedConsentStatus());
        // The subscription lasts until it is removed, so a strong pointer in the callback would
        // let the consent service keep the state alive.
        std::weak_ptr<State> weak = state_;
        state_->consentSubscription = state_->consent->ConsentChanged().Add([weak](ConsentType type) {
            if (type != ConsentType::AdvertisingIdentifier) return;
            auto state = weak.lock();
            if (!state || !state->advertisingId) return;
            ProcessStatus(state, state->advertisingId->GetCachedConsentStatus());
        });
    } else {
        state_->UseZeroIdfaWithoutConsentService();
    }
}

void QuentaImpressionTarget::Deinitialize() {
    if (state_->consent && state_->consentSubscription.IsValid()) {
        state_->consent->ConsentChanged().Remove(state_->consentSubscription);
    }
    // Cleared so that a repeated call does not remove the same subscription twice.
    state_->consentSubscription = {};
    state_->SetActive(false);
}

// False means that the ad is not for this target, true that it was dealt with. This is a plain
// function and not a coroutine, so its exceptions reach the caller directly and not through the
// task.
engine::Task<bool> QuentaImpressionTarget::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) {
    if (!adInfo.impressionTrackingUrls || adInfo.impressionTrackingUrls->empty()) {
        throw ArgumentNullException("impressionTrackingUrls");
    }
    // Only the first address decides: a list holding one empty string goes on, and a filled first
    // entry returns false whatever follows it.
    if (!adInfo.impressionTrackingUrls->front().empty()) return engine::Task<bool>::FromResult(false);

    // Only a granted status replaces the zero identifier. It stays without a consent service, and
    // also without an advertising service, because the status then counts as Unknown.
    std::string identifier = QuentaConfigNode::ZeroIdfa;
    if (state_->consent) {
        const ConsentStatus status =
            state_->advertisingId ? state_->advertisingId->GetCachedConsentStatus() : ConsentStatus::Unknown;
        switch (status) {
            case ConsentStatus::Granted: identifier = state_->Idfa(); break;
            case ConsentStatus::Unknown:
            case ConsentStatus::Denied: break;
            default: throw ArgumentOutOfRangeException("status");
        }
    }
    EventPayload payload;
    payload.adUnitType = PlacementName(adUnit);
    payload.promotedAppName = adInfo.promotedAppName;
    payload.promotedAppId = adInfo.promotedAppId;
    payload.promotedAppType = adInfo.promotedMediaType;
    // Checked before front(), which is undefined on an empty vector.
    if (!adInfo.clickTrackingUrls || adInfo.clickTrackingUrls->empty()) throw ArgumentNullException("clickTrackingUrls");
    payload.clickTrackingUrl = adInfo.clickTrackingUrls->front();
    payload.assetUrl = adInfo.creationId;
    payload.idfa = identifier;
    payload.idfv = state_->idfv;
    payload.appId = state_->appId;

    // The node is read again for each impression and not kept in the state.
    const auto node = QuentaConfigNode::Read();
    // A refused address is logged by the check; the ad was this target's all the same, and no
    // other target could report it.
    if (!QuentaConfigNode::CheckServiceUrl(node->serviceUrl, "send the impression event to")) {
        return engine::Task<bool>::FromResult(true);
    }
    // The coroutine gets its own copies of the client and the address, so the send does not need
    // the target to live on.
    return SendAndHandle(state_->client, QuentaConfigNode::WithPath(node->serviceUrl, "api/event"), std::move(payload));
}

}  // namespace Mirelo::CrossPromo
