/*
 * Asks the ad server which apps to promote and hands the creatives of each unit to its controller.
 * Initialize stores the controllers, the configuration and the services, and the consent status
 * then picks the path: granted fetches the identifier first, denied queries with the zero
 * identifier, and unknown waits for a consent change. QueryServiceForAds builds the payload and
 * starts SendQueueRequest, whose answer runs through ProcessResponse, ProcessUnit and FeedUnit.
 * The tasks share the state block and look at its active flag after their waits on the server,
 * which is how Deinitialize stops them.
 */
#include "publisher/crosspromo/QuentaWaterfallSource.h"

#include <mutex>
#include <stdexcept>

#include "engine/net/HttpClient.h"
#include "engine/types/Types.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/json/JsonHttpContent.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/metadata/SystemLocaleProvider.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/QuentaIdentity.h"
#include "publisher/crosspromo/ReplaceableDelay.h"

ENGINE_REGISTER(Mirelo::CrossPromo::QuentaWaterfallSource, Mirelo::CrossPromo::IWaterfallsSource);

namespace Mirelo::CrossPromo {

struct QuentaWaterfallSource::State : QuentaIdentity {
    // Guarded by the identity's mutex, as `active` is.
    ControllerFunction controllers;
    // Set by Initialize before the consent status is handled; QueryServiceForAds and
    // ProcessResponse dereference it directly. The units asked for and the units fed are thus
    // chosen by the same node.
    std::shared_ptr<QuentaConfigNode> configNode;
};

namespace {

// A function-local static is built once, on first use. All sources in the process share it, so a
// replaced delay applies to each of them.
ReplaceableDelay& DelaySlot() {
    static ReplaceableDelay delay;
    return delay;
}

engine::Task<void> Wait(double seconds) { return DelaySlot().Wait(seconds); }

using StatePtr = std::shared_ptr<QuentaWaterfallSource::State>;

// Declared ahead because ProcessConsentStatus and OnConsentChanged lead to each other: an unknown
// status subscribes the handler, and the handler processes the new status.
void ProcessConsentStatus(const StatePtr& state, ConsentStatus status);
engine::Task<void> FetchIdentifierAndQuery(StatePtr state);
void QueryServiceForAds(const StatePtr& state);

// The creatives of one unit as the controllers take them.
template <class Element, class ContentOf, class HostOf>
void FeedUnit(const StatePtr& state, AdUnit unit, const std::vector<Element>& elements, ContentOf contentOf,
              HostOf hostOf) {
    IAdUnitController* controller = nullptr;
    {
        // The lock covers both the test and the call of the function, so Deinitialize cannot clear
        // it in between. It is released before the controller gets its data.
        std::lock_guard lock(state->mutex);
        if (state->active && state->controllers) controller = state->controllers(unit);
    }
    if (!controller) {
        Log::Error("[quenta] Could not communicate with Ad Controller to set waterfalls data");
        return;
    }
    std::vector<WaterfallEntry> entries;
    entries.reserve(elements.size());
    for (const Element& element : elements) {
        // The list is completed before the controller sees it, so one element without assets means
        // that this unit gets nothing. Units fed earlier keep their data, and the exception ends
        // up in the log of SendQueueRequest.
        if (!element.assets) throw std::invalid_argument("A queue element of the response has no \"assets\".");
        WaterfallEntry entry;
        // The server gives one app id, which serves as internal id, bundle id and store id alike.
        entry.internalId = element.appId;
        entry.bundleId = element.appId;
        entry.appStoreId = element.appId;
        entry.targetPlacement = "default";
        entry.displayName = element.appName;
        // The content address is also the creation id. It is filed under "video" for each unit,
        // banners included.
        const std::string content = contentOf(*element.assets);
        entry.contentAssetsUrl = {{"video", content}};
        entry.creationId = content;
        entry.hostAssetUrl = hostOf(*element.assets);
        entry.mediaType = element.mediaType;
        entry.appStoreProductPageId = element.appStoreProductPageId;
        entry.alternativeClickUrl = element.alternativeClickUrl;
        // The list has one element even when the server sent an empty address.
        // QuentaImpressionTarget recognises its ads by such an empty first entry.
        entry.impressionUrls = std::vector<std::string>{element.impressionUrl};
        entry.clickUrls = std::vector<std::string>{element.clickUrl};
        entries.push_back(std::move(entry));
    }
    controller->SetWaterfallsData(entries);
}

// A unit the configuration did not ask for is skipped silently, even if the server sent one. A
// missing or empty queue is logged and the controller is not called, so an empty list never
// reaches it.
template <class Element, class ContentOf, class HostOf>
void ProcessUnit(const StatePtr& state, bool asked, const std::optional<std::vector<Element>>& elements, AdUnit unit,
                 const char* label, ContentOf contentOf, HostOf hostOf) {
    if (!asked) return;
    if (!elements || elements->empty()) {
        Log::WarningFormat("[quenta] Response for {0} was successful, but the queue is empty!", std::string(label));
        return;
    }
    FeedUnit(state, unit, *elements, contentOf, hostOf);
}

// Throws on a body it cannot use; SendQueueRequest catches that and ends the query without another
// attempt.
void ProcessResponse(const StatePtr& state, const std::string& sentAppId, const std::string& text) {
    // Leading blanks are skipped before the test: for "  null" the index is 2 and the four
    // characters from there match. A body of blanks alone gives npos.
    const auto trimmed = text.find_first_not_of(" \t\r\n");
    if (trimmed == std::string::npos || text.compare(trimmed, 4, "null") == 0) {
        Log::Warning("[quenta] Queue response was successful, but the response body is null!");
        return;
    }
    JsonParseLimits limits;
    // The limit is 4 MiB, that is 4,194,304 bytes.
    limits.maxBytes = 4u * 1024u * 1024u;
    limits.maxDepth = 32;
    auto parsed = Json::TryDeserializeFromString<QueueResponse>(text, limits);
    if (!parsed) throw std::invalid_argument("The queue response is not valid JSON: " + parsed.error());
    const QueueResponse& response = *parsed;
    // A different app id is only logged; the creatives are used all the same.
    if (response.appId != sentAppId) {
        Log::WarningFormat("[quenta] Queue response has a different app id than queried!. Queried: `{0}` Got: `{1}`",
                           sentAppId, response.appId);
    }
    if (!response.queueAdUnits) throw std::invalid_argument("The queue response has no \"ad_units\".");
    const QueueAdUnits& units = *response.queueAdUnits;
    const QuentaConfigNode& node = *state->configNode;
    const std::string bannerHost = node.bannerHtmlContainer;
    // The comparison is strict: a width of 728 picks the iPad address, while 320 and exactly 700
    // pick the standard one.
    const bool wide = BannerController::GetSupportedBannerSize().x > 700.0f;
    // All banners share the host page from the configuration, so their host function ignores the
    // creative.
    ProcessUnit(
        state, node.queryForBanners, units.banners, AdUnit::Banner, "banners",
        [wide](const BannerAssetCollection& a) { return wide ? a.ipadBannerUrl : a.standardBannerUrl; },
        [bannerHost](const BannerAssetCollection&) { return bannerHost; });
    // Embedded squares have no host page, hence the empty string.
    ProcessUnit(
        state, node.queryForEmbeddedSquare, units.embeddedSquares, AdUnit::EmbeddedSquare, "embedded squares",
        [](const EmbeddedSquareAssetCollection& a) { return a.videoUrl; },
        [](const EmbeddedSquareAssetCollection&) { return std::string(); });
    // Interstitials, like the rewarded ads below, bring their host page with each creative.
    ProcessUnit(
        state, node.queryForInterstitials, units.interstitials, AdUnit::Interstitial, "interstitials",
        [](const VideoAssetCollection& a) { return a.videoUrl; }, [](const VideoAssetCollection& a) { return a.htmlUrl; });
    ProcessUnit(
        state, node.queryForRewarded, units.rewarded, AdUnit::Rewarded, "rewarded",
        [](const VideoAssetCollection& a) { return a.videoUrl; }, [](const VideoAssetCollection& a) { return a.htmlUrl; });
}

// Makes up to three attempts. Statuses of 400 and 200 to 299 end the loop; anything else, a status
// of 0 included, is tried again. If all fail, there are two waits of 3 seconds between the posts,
// 6 seconds in total. State and payload are taken by value because the caller does not wait for
// the task.
engine::Task<void> SendQueueRequest(StatePtr state, QueuePayload payload) {
    try {
        const std::string address = QuentaConfigNode::WithPath(state->configNode->serviceUrl, "api/queue");
        const JsonHttpContent content(payload);
        // Built once before the loop, so a retry sends the same body, with the identifier as it
        // was when the query was made.
        const std::string body = content.Body();
        for (int attempt = 1; attempt <= QuentaWaterfallSource::QueryAttempts; ++attempt) {
            Log::InfoFormat("Querying {0} on attempt {1} of {2}", address, attempt, QuentaWaterfallSource::QueryAttempts);
            const engine::HttpResponse response = co_await state->client.Post(address, body, content.ContentType());
            // Deinitialize may have run during the wait for the answer, which is then dropped
            // before anything is logged or fed.
            if (!state->IsActive()) co_return;
            const long status = response.status;
            // The same body would be refused again, so this status is not retried.
            if (status == 400) {
                Log::Error("[quenta] Bad Request. No retry attempts will be made.\nRequest sent:" + content.Text() +
                           "\nResponse received:" + response.body);
                co_return;
            }
            if (status >= 200 && status <= 299) {
                // A 204 has no body, so it must be sorted out before the answer is parsed.
                if (status == 204) {
                    Log::Info("[quenta] queue request was successful, but no content is available for this app.");
                    co_return;
                }
                ProcessResponse(state, payload.appId, response.body);
                co_return;
            }
            Log::WarningFormat(
                "[quenta] Could not fetch data from server on attempt {0} of {1}. Http return code: {2}. Waiting {3} "
                "seconds to retry.",
                attempt, QuentaWaterfallSource::QueryAttempts, status, 3);
            // Leaves before the wait, since no attempt would follow it.
            if (attempt == QuentaWaterfallSource::QueryAttempts) {
                Log::ErrorFormat("[quenta] Could not fetch queue data after {0} failed attempts.",
                                 QuentaWaterfallSource::QueryAttempts);
                co_return;
            }
            co_await Wait(QuentaWaterfallSource::RetryDelaySeconds);
            // Checked again after the pause, so a source shut down in the meantime posts nothing
            // more.
            if (!state->IsActive()) co_return;
        }
    } catch (const std::exception& e) {
        // The try block encloses the whole loop, so an exception from the post, the parsing or the
        // feeding also ends the remaining attempts.
        Log::ErrorFormat("[quenta] Exception during communication with server.\n{0}", std::string(e.what()));
    }
}

// Each test returns before the payload is built, so an inactive source, a missing app id, a
// configuration without units or a refused address causes no request.
void QueryServiceForAds(const StatePtr& state) {
    if (!state->IsActive()) return;
    if (state->appId.empty()) {
        Log::Warning("[quenta] App Id is not set in Quenta Config Node. Won't query service for ads.");
        return;
    }
    const QuentaConfigNode& node = *state->configNode;
    if (!node.queryForBanners && !node.queryForEmbeddedSquare && !node.queryForInterstitials && !node.queryForRewarded) {
        Log::Warning(
            "[quenta] There's no ad unit for which 'Use' is marked as 'true' in the Quenta Config Node. Won't query "
            "service for ads.");
        return;
    }
    if (!QuentaConfigNode::CheckServiceUrl(node.serviceUrl, "query")) return;
    QueuePayload payload;
    // Copied at this point, so callers must settle the identifier before they call. Consent that
    // changes later does not alter a query already on its way.
    payload.idfa = state->Idfa();
    payload.idfv = state->idfv;
    payload.appId = state->appId;
    payload.regionCode = SystemLocaleProvider::GetRegionInfo().TwoLetterISORegionName;
    payload.deviceLanguage = SystemLocaleProvider::GetCultureInfo().TwoLetterISOLanguageName;
    if (node.queryForBanners) payload.adUnits.push_back("banner");
    // The server's name for the embedded square in a query is "video".
    if (node.queryForEmbeddedSquare) payload.adUnits.push_back("video");
    if (node.queryForInterstitials) payload.adUnits.push_back("interstitial");
    if (node.queryForRewarded) payload.adUnits.push_back("rewarded");
    // The task holds its own reference to the state, so the source may be destroyed while the
    // request runs.
    engine::Forget(SendQueueRequest(state, std::move(payload)), "cross-promotion queue query");
}

engine::Task<void> FetchIdentifierAndQuery(StatePtr state) {
    try {
        // A source that was shut down takes the same branch as a missing service, and
        // QueryServiceForAds then returns without sending.
        IAdvertisingIdService* service = state->IsActive() ? state->advertisingId : nullptr;
        if (!service) {
            Log::Warning(
                "[quenta] Advertisements service is not available in the project, and the advertising identifier can't "
                "be fetched");
            state->SetIdfa(QuentaConfigNode::ZeroIdfa);
        } else {
            state->ApplyAdvertisingIdInfo(co_await service->GetAdvertisingIdInfoAsync());
        }
        // Must follow the awaited fetch, because the payload copies the identifier.
        QueryServiceForAds(state);
    } catch (const std::exception& e) {
        Log::Error("[quenta] Error fetching Advertising Identifier. " + std::string(e.what()));
    }
}

// May be called on any thread, so it touches no state itself. The posted work locks the weak
// pointer only when it runs and does nothing if the state is gone by then.
void OnConsentChanged(const std::weak_ptr<QuentaWaterfallSource::State>& weak, ConsentType type) {
    if (type != ConsentType::AdvertisingIdentifier) return;
    ThreadUtility::ExecuteOnMainThread([weak] {
        auto state = weak.lock();
        if (!state || !state->IsActive()) return;
        // The subscription is used once and removed before the status is processed. If the status
        // is still unknown, ProcessConsentStatus subscribes anew and overwrites the handle; an old
        // one left in place could then no longer be removed. With two quick changes, the second
        // finds no valid handle unless the first subscribed again.
        if (state->consent && state->consentSubscription.IsValid()) {
            state->consent->ConsentChanged().Remove(state->consentSubscription);
            state->consentSubscription = {};
        } else {
            return;  // a second change before the first was handled
        }
        try {
            // The status is read when the work runs, so it is the current one and not the one at
            // the time of the event.
            ProcessConsentStatus(state, state->advertisingId->GetCachedConsentStatus());
        } catch (const std::exception& e) {
            Log::ErrorFormat("[quenta] Exception during communication with server.\n{0}", std::string(e.what()));
        }
    });
}

// Unknown sends nothing yet, while the other two statuses lead to a query. A value outside the
// enumeration throws, and both callers log that.
void ProcessConsentStatus(const StatePtr& state, ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown: {
            // The callback holds a weak pointer so that the consent service does not keep the
            // state of a destroyed source alive.
            std::weak_ptr<QuentaWaterfallSource::State> weak = state;
            state->consentSubscription =
                state->consent->ConsentChanged().Add([weak](ConsentType type) { OnConsentChanged(weak, type); });
            return;
        }
        case ConsentStatus::Granted:
            engine::Forget(FetchIdentifierAndQuery(state), "cross-promotion identifier fetch");
            return;
        case ConsentStatus::Denied:
            // Must come before the query, which would otherwise carry an identifier stored
            // earlier.
            state->SetIdfa(QuentaConfigNode::ZeroIdfa);
            QueryServiceForAds(state);
            return;
    }
    throw std::out_of_range("Specified argument was out of the range of valid values. (Parameter 'status')");
}

}  // namespace

QuentaWaterfallSource::QuentaWaterfallSource() : state_(std::make_shared<State>()) {}

QuentaWaterfallSource::~QuentaWaterfallSource() { Deinitialize(); }

void QuentaWaterfallSource::SetDelayFunction(DelayFunction delay) { DelaySlot().Set(std::move(delay)); }

std::string QuentaWaterfallSource::idfa() const { return state_->Idfa(); }

// The state is filled completely before the consent status is handled, because that step may start
// a query at once. Exceptions from that step are logged and do not reach the caller.
void QuentaWaterfallSource::Initialize(ControllerFunction controllers) {
    {
        // Both fields change under one lock, since FeedUnit reads them together.
        std::lock_guard lock(state_->mutex);
        state_->controllers = std::move(controllers);
        state_->active = true;
    }
    state_->configNode = QuentaConfigNode::Read();
    auto* metadata = Core::GetService<IApplicationMetadataService>();
    // An empty id makes QueryServiceForAds stop with a warning.
    state_->appId = metadata ? metadata->StoreApplicationIdentifier() : std::string();
    state_->idfv.reset();
    Log::Info("Initializing QUENTA waterfall source");

    state_->consent = Core::GetService<IConsentService>();
    state_->advertisingId = Core::GetService<IAdvertisingIdService>();
    try {
        if (state_->consent && state_->advertisingId) {
            // The answer to this call is not stored here; the granted path takes the identifier
            // from a fetch of its own.
            engine::Forget(state_->advertisingId->GetAdvertisingIdInfoAsync(), "advertising identifier fetch");
            ProcessConsentStatus(state_, state_->advertisingId->GetCachedConsentStatus());
        } else {
            // Without a way to know the user's consent the identifier is never sent: the query
            // goes out with the zero identifier.
            state_->UseZeroIdfaWithoutConsentService();
            QueryServiceForAds(state_);
        }
    } catch (const std::exception& e) {
        Log::ErrorFormat("[quenta] Exception during communication with server.\n{0}", std::string(e.what()));
    }
}

// Does not cancel a running request, which sees the cleared flag at its next check. The destructor
// calls this as well, so it has to bear being run twice.
void QuentaWaterfallSource::Deinitialize() {
    IConsentService* consent = nullptr;
    engine::Subscription subscription;
    {
        std::lock_guard lock(state_->mutex);
        state_->controllers = nullptr;
        state_->active = false;
        consent = state_->consent;
        // The exchange leaves an empty handle, so a repeated call removes nothing. The removal
        // itself follows after the lock is released, so the consent service is not called with the
        // mutex held.
        subscription = std::exchange(state_->consentSubscription, {});
    }
    if (consent && subscription.IsValid()) consent->ConsentChanged().Remove(subscription);
}

// Ignores its arguments and completes at once with a default-built SignResponse; the server is not
// asked.
engine::Task<std::shared_ptr<IAdSignature>> QuentaWaterfallSource::GetSkAdNetworkSignatureAsync(const std::string&,
                                                                                               AdUnit, std::uint16_t) {
    return engine::Task<std::shared_ptr<IAdSignature>>::FromResult(std::make_shared<SignResponse>());
}

}  // namespace Mirelo::CrossPromo
