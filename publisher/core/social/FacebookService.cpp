/*
 * Starts the Facebook SDK once the advertising identifier's consent status is known or its request
 * has ended, then passes consents, app events and user operations to it. Consent events, the
 * identifier request and explicit calls all lead to InitializeSdk, and whichever code first sees
 * the SDK running completes the service once, even if other code started it. Until then app events
 * wait in a bounded queue, while purchases, logins, Graph calls, shares and invites are refused
 * with a warning. Callbacks that may outlive the service share the alive_ flag and test it before
 * touching members.
 */
#include "publisher/core/social/FacebookService.h"

#include <exception>
#include <utility>

#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "platform/Platform.h"
#include "publisher/core/advertising/IAdvertisingIdService.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/threading/ComponentHostService.h"
#include "publisher/core/threading/ThreadUtility.h"

ENGINE_REGISTER(Mirelo::IFacebookService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::FacebookService, Mirelo::CoreService, Mirelo::IFacebookService);

MIRELO_DECLARE_SERVICE(Mirelo::IFacebookService, Mirelo::ServiceDeclaration().IdentifyingType());
// OnInitialize looks up the consent and advertising services and uses the component host for its
// routine and frame watch, so these should be up first. They are an order and not a requirement:
// each look-up below copes with a missing service.
MIRELO_DECLARE_SERVICE(Mirelo::FacebookService,
                       Mirelo::ServiceDeclaration().InitializeAfterServices(
                           {"Mirelo::IConsentService", "Mirelo::IAdvertisingIdService", "Mirelo::ComponentHostService"}));

namespace Mirelo {

namespace {

constexpr const char* ClassName = "FacebookService";

const char* BoolText(bool value) { return value ? "True" : "False"; }

// The separator goes in front of a text once something has been written, so {"12", "34"} gives
// "12, 34" and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

std::string ValueText(const FacebookParameterValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else {
                // The invariant culture keeps the number format independent of the device's
                // language, so a decimal separator does not turn into a comma.
                return engine::ToString(v, engine::Culture::Invariant());
            }
        },
        value);
}

std::map<std::string, std::string> Texts(const FacebookParameters& parameters) {
    std::map<std::string, std::string> texts;
    // emplace keeps the value already stored, so if a name occurs twice the first one wins.
    for (const auto& [name, value] : parameters) texts.emplace(name, ValueText(value));
    return texts;
}

void FillBase(Result& result, const platform::SocialAnswer& answer) {
    result.Error = answer.error;
    result.Cancelled = answer.cancelled;
    result.ResultDictionary = answer.resultDictionary;
    result.RawResult = answer.rawResult;
}

// The SDK's answer as a result record of kind R, handed to `callback` while the service lives.
template <class R, class Fill>
platform::LocalSocialSdk::AnswerCallback Delivering(std::shared_ptr<bool> alive, IFacebookService::Callback<R> callback,
                                                    Fill fill) {
    return [alive = std::move(alive), callback = std::move(callback), fill](const platform::SocialAnswer& given) {
        // The flag is tested before `fill` runs, because a `fill` may capture the service itself,
        // as the one in FacebookLogin does. An empty callback ends here too, so callers may pass
        // none.
        if (!*alive || !callback) return;
        R result;
        FillBase(result, given);
        fill(result, given);
        callback(result);
    };
}

}  // namespace

// ---- Result records -----------------------------------------------------------------------------

std::string Result::ToString() const {
    return "Result :: Error=" + Error + ", Cancelled=" + BoolText(Cancelled) + "\nRawResult:\n" + RawResult + "\n";
}

std::string LoginResult::ToString() const {
    return std::string("LoginResult :: IsLoggedIn=") + BoolText(IsLoggedIn) + ", UserId=" + UserId +
           ", ExpirationTime=" + ExpirationTime + ", Error=" + Error + ", Cancelled=" + BoolText(Cancelled);
}

std::string GraphApiResult::ToString() const {
    return std::string("GraphApiResult :: HasTexture=") + BoolText(Texture) + "\n" + Result::ToString();
}

std::string ShareResult::ToString() const { return "ShareResult :: PostId=" + PostId + "\n" + Result::ToString(); }

std::string InviteResult::ToString() const {
    return "InviteResult :: RequestId=" + RequestId + ", Recipients=" + Joined(Recipients) + "\n" + Result::ToString();
}

// ---- FacebookConfigNode -------------------------------------------------------------------------

void FacebookConfigNode::ImportConfigurationFromVrsdk(const IVrsdkConfigurationImporter& importer) {
    // Each key is settled on its own. "A" on Android and nothing on iOS gives "A"; "A" and "B" log
    // an error, leave the field as it was and go on to the next key; two empty values also leave
    // the field alone.
    for (auto [key, field] : {std::pair<const char*, std::string*>{"Facebook_appId", &appId},
                              std::pair<const char*, std::string*>{"Facebook_displayName", &displayName}}) {
        const std::string android = importer.GetAndroidValue(key);
        const std::string ios = importer.GetIosValue(key);
        if (!android.empty() && !ios.empty() && android != ios) {
            Log::ErrorFormat(
                "{0} error importing configuration from plist. Value of '{1}' in AndroidParameters '{2}' is not equal "
                "to value in iOS plist '{3}'. Make sure they are the same and import again.",
                "FacebookConfigNode", key, android, ios);
            continue;
        }
        if (!android.empty()) {
            *field = android;
        } else if (!ios.empty()) {
            *field = ios;
        }
    }
}

// ---- FacebookService ----------------------------------------------------------------------------

FacebookService::FacebookService() = default;

// Callbacks still held by the SDK, the events or the main-thread queue own copies of this pointer,
// so they read false after the service is gone and return.
FacebookService::~FacebookService() { *alive_ = false; }

platform::LocalSocialSdk& FacebookService::Sdk() const { return platform::Platform::Current().social(); }

bool FacebookService::IsSdkInitialized() const { return Sdk().IsInitialized(); }

bool FacebookService::IsLoggedIn() const { return Sdk().IsLoggedIn(); }

// A missing advertising service reads as Unknown, the same as an undecided user, so neither case
// starts the SDK at once.
ConsentStatus FacebookService::AdvertisingIdStatus() const {
    auto* advertisingId = Core::GetService<IAdvertisingIdService>();
    return advertisingId ? advertisingId->GetCachedConsentStatus() : ConsentStatus::Unknown;
}

void FacebookService::OnInitialize() {
    auto config = ConfigTools::CurrentConfig();
    if (!config) config = ConfigTools::LoadConfig();
    if (config) configNode_ = config->GetConfigNode<FacebookConfigNode>(FacebookConfigNode::ConfigKey);
    // Later code dereferences configNode_ without a test, so a missing configuration is replaced
    // by a node with default values.
    if (!configNode_) configNode_ = std::make_shared<FacebookConfigNode>();

    if (auto* consent = Core::GetService<IConsentService>()) {
        consentFailed_ = consent->AskForConsentFailed().Add([alive = alive_](const std::string& error) {
            if (*alive) Log::InfoFormat("{0} :: {1} :: {2}", ClassName, "ConsentFailed", error);
        });
        consentChanged_ = consent->ConsentChanged().Add([this, alive = alive_](ConsentType type) {
            // The flag is tested inside the main-thread call and not before it, since the service
            // may be destroyed between the event and the moment that call runs.
            ThreadUtility::ExecuteOnMainThread([this, alive, type] {
                if (*alive) OnConsentChanged(type);
            });
        });
    }

    // If other code has already started the SDK, this call completes the service at once and no
    // watch or wait is needed.
    if (SdkReady()) return;
    // The watch comes before the test of initializeAutomatically, so that with the automatic start
    // off an SDK started elsewhere is still noticed.
    WatchForOtherStart();
    if (!configNode_->initializeAutomatically) return;
    if (AdvertisingIdStatus() != ConsentStatus::Unknown) {
        InitializeSdk();
        return;
    }
    StartConsentWait();
}

void FacebookService::StartConsentWait() {
    // Without a component host no routine runs, and the start is left to the consent events or an
    // explicit call.
    if (auto* host = Core::ComponentHost()) host->StartRoutine(WaitForConsent());
}

// Ends the subscriptions and the frame watch but leaves the SDK running. alive_ stays true, so
// answers to requests already made still reach their callbacks until the service is destroyed.
void FacebookService::OnDeinitialize() {
    if (auto* consent = Core::GetService<IConsentService>()) {
        consent->AskForConsentFailed().Remove(consentFailed_);
        consent->ConsentChanged().Remove(consentChanged_);
    }
    if (auto* advertisingId = Core::GetService<IAdvertisingIdService>()) {
        advertisingId->ConsentStatusChanged().Remove(advertisingIdChanged_);
    }
    StopWatching();
}

// Waits a single frame and then checks once; it does not poll. It goes on only when the legal
// consent has been asked for and the advertising one has not. In the other cases the routine ends,
// and a later ConsentChanged event can start the SDK through OnConsentChanged.
engine::Routine FacebookService::WaitForConsent() {
    auto alive = alive_;
    co_await engine::NextFrame{};
    // The service may be destroyed while the routine is suspended, so the local copy of the flag
    // is tested before any member is used.
    if (!*alive) co_return;
    auto* consent = Core::GetService<IConsentService>();
    if (consent && consent->DidAskForConsent(ConsentType::Legal) &&
        !consent->DidAskForConsent(ConsentType::AdvertisingIdentifier)) {
        FetchAdvertisingId();
    }
}

void FacebookService::FetchAdvertisingId() {
    auto* advertisingId = Core::GetService<IAdvertisingIdService>();
    if (!advertisingId) return;
    // Dropping the earlier subscription first keeps a single handler when this method runs twice,
    // for example after an automatic wait and an explicit request.
    advertisingId->ConsentStatusChanged().Remove(advertisingIdChanged_);
    advertisingIdChanged_ = advertisingId->ConsentStatusChanged().Add([this, alive = alive_](ConsentStatus status) {
        ThreadUtility::ExecuteOnMainThread([this, alive, status] {
            if (*alive) OnAdvertisingIdStatusChanged(status);
        });
    });
    auto task = advertisingId->GetAdvertisingIdInfoAsync();
    task.OnCompleted([this, alive = alive_, task] {
        Log::InfoFormat("{0} :: {1} :: After GetAdvertisingIdInfoAsync", ClassName, "FetchAdvertisingId");
        bool failed = task.IsFaulted() || task.IsCanceled();
        // Result is read only for a task that neither faulted nor was cancelled; a finished task
        // can still report a failure through its ErrorMessage.
        if (!failed) failed = !task.Result().ErrorMessage.empty();
        if (failed) Log::ErrorFormat("{0} :: {1} :: Fail to async ask for Advertising Id", ClassName, "FetchAdvertisingId");
        // A failed request is logged but still leads to the start, so an unavailable identifier
        // does not keep the SDK down. The status event may have started it already; SdkReady and
        // the initStarted_ guard in InitializeSdk make the second trigger harmless.
        ThreadUtility::ExecuteOnMainThread([this, alive] {
            if (!*alive || SdkReady()) return;
            if (configNode_->initializeAutomatically || startRequested_) InitializeSdk();
        });
    });
}

// One change is enough, so the handler is removed first. A running SDK gets the new status
// directly; otherwise the SDK is started, and PassConsents reads the cached status when that start
// completes.
void FacebookService::OnAdvertisingIdStatusChanged(ConsentStatus status) {
    if (auto* advertisingId = Core::GetService<IAdvertisingIdService>()) {
        advertisingId->ConsentStatusChanged().Remove(advertisingIdChanged_);
    }
    if (SdkReady()) {
        SetAdvertisingIdConsent(status);
    } else if (configNode_->initializeAutomatically || startRequested_) {
        InitializeSdk();
    }
}

// With the SDK up, only a change of the legal consent is passed on here. With it down, a legal
// change needs no action, because CompleteInitialization reads the current status later; an
// advertising change may start the SDK once its status is known.
void FacebookService::OnConsentChanged(ConsentType type) {
    if (SdkReady()) {
        if (type == ConsentType::Legal) {
            auto* consent = Core::GetService<IConsentService>();
            SetLegalConsent(consent ? consent->GetConsentStatus(ConsentTemplateId) : ConsentStatus::Unknown);
        }
        return;
    }
    if (type == ConsentType::AdvertisingIdentifier && (configNode_->initializeAutomatically || startRequested_) &&
        AdvertisingIdStatus() != ConsentStatus::Unknown) {
        InitializeSdk();
    }
}

void FacebookService::InitializeSdk() {
    if (SdkReady() || initStarted_) return;
    // Set before Init, because OnInitComplete clears it and may be called from within Init. Until
    // then, further triggers return at the guard above.
    initStarted_ = true;
    platform::SocialInitSettings settings;
    settings.appId = configNode_->appId;
    settings.clientToken = configNode_->clientToken;
    settings.cookie = configNode_->cookie;
    // The SDK's own logging follows the log filter: it is on only when Info lines can be
    // displayed.
    settings.logging = Log::CanDisplayLog(FilteredLogger::Severity::Info);
    settings.status = configNode_->status;
    settings.xfbml = configNode_->xfbml;
    settings.frictionlessRequests = true;
    settings.authResponse.clear();
    settings.locale = "en_US";
    Sdk().Init(
        settings,
        [this, alive = alive_](bool hidden) {
            if (*alive) OnHideUnity(hidden);
        },
        [this, alive = alive_] {
            if (*alive) OnInitComplete();
        });
}

void FacebookService::InitializeSdkAfterConsent() {
    if (SdkReady()) return;
    // Lets the later triggers start the SDK even when initializeAutomatically is false. With that
    // setting off and the status Unknown, this call only sets the flag and begins the wait; a
    // change to Granted or Denied then reaches InitializeSdk.
    startRequested_ = true;
    if (AdvertisingIdStatus() != ConsentStatus::Unknown) {
        InitializeSdk();
    } else if (!configNode_->initializeAutomatically) {
        StartConsentWait();  // the automatic start waits already
    }
}

void FacebookService::OnInitComplete() {
    Log::InfoFormat("{0} :: {1}", ClassName, "OnInitComplete");
    initStarted_ = false;
    // The frame watch or an operation may have seen the running SDK before this callback came, in
    // which case the completion has already been done.
    if (!completed_) CompleteInitialization();
}

// More than a query: the first call that finds the SDK running also completes the service, which
// sends the queued events and raises sdkInitialized_.
bool FacebookService::SdkReady() {
    if (!Sdk().IsInitialized()) return false;
    if (!completed_) CompleteInitialization();
    return true;
}

void FacebookService::CompleteInitialization() {
    // Set first, so that a listener or a nested call that reaches SdkReady during the steps below
    // does not start the completion again.
    completed_ = true;
    StopWatching();
    // Consents go in before the activation and the queued events, so that the SDK handles both
    // under the user's choices.
    PassConsents();
    Sdk().ActivateApp();
    if (eventsQueue_) {
        std::deque<FbEvent> queued;
        // The swap empties the member before sending, so each queued event is sent once and the
        // loop runs over a deque that no other method can change. It comes before sdkInitialized_,
        // so events logged by its listeners follow the older ones.
        queued.swap(*eventsQueue_);
        for (const auto& event : queued) SendEvent(event);
    }
    sdkInitialized_.Invoke();
}

void FacebookService::WatchForOtherStart() {
    auto* host = Core::ComponentHost();
    // A valid frame_ means the watch is already running, so there is at most one. Without a host,
    // a start made elsewhere is noticed at the next call that goes through SdkReady.
    if (!host || frame_.IsValid()) return;
    frame_ = host->Frame().Add([this, alive = alive_] {
        if (*alive) SdkReady();
    });
}

// This can run from inside the Frame event it unsubscribes from, by way of SdkReady and
// CompleteInitialization. The handle is cleared even when the host is gone, so that a new watch
// can begin.
void FacebookService::StopWatching() {
    if (!frame_.IsValid()) return;
    if (auto* host = Core::ComponentHost()) host->Frame().Remove(frame_);
    frame_ = {};
}

void FacebookService::OnHideUnity(bool hidden) {
    Log::InfoFormat("{0} :: {1} :: {2}", ClassName, "OnHideUnity", BoolText(hidden));
    // The SDK reports that the game is hidden when its own view covers it, so `true` means the
    // view is about to show and `false` that it has closed.
    if (hidden) {
        viewWillShow_.Invoke();
    } else {
        viewClosed_.Invoke();
    }
}

void FacebookService::PassConsents() {
    auto* consent = Core::GetService<IConsentService>();
    // Without a consent service the status is Unknown, which SetLegalConsent treats like a refusal
    // for automatic logging.
    SetLegalConsent(consent ? consent->GetConsentStatus(ConsentTemplateId) : ConsentStatus::Unknown);
    SetAdvertisingIdConsent(AdvertisingIdStatus());
}

void FacebookService::SetLegalConsent(ConsentStatus status) {
    Log::InfoFormat("{0} :: {1} :: {2}", ClassName, "SetLegalConsent", ToString(status));
    if (status == ConsentStatus::Granted) Sdk().SetDataProcessingOptions({});
    // Automatic event logging is on for Granted alone; Denied and Unknown both switch it off.
    Sdk().SetAutoLogAppEventsEnabled(status == ConsentStatus::Granted);
}

void FacebookService::SetAdvertisingIdConsent(ConsentStatus status) {
    Log::InfoFormat("{0} :: {1} :: {2}", ClassName, "SetAdvertisingIdConsent", ToString(status));
    // Granted sends true and Denied sends false. Unknown sends nothing, so the SDK keeps the
    // tracking setting it has.
    if (status == ConsentStatus::Granted) Sdk().SetAdvertiserTrackingEnabled(true);
    if (status == ConsentStatus::Denied) Sdk().SetAdvertiserTrackingEnabled(false);
}

bool FacebookService::ReadyFor(const char* operation) {
    if (SdkReady()) return true;
    Log::WarningFormat("{0} :: {1} :: {2}", ClassName, operation, NotInitializedText);
    return false;
}

// ---- Events -------------------------------------------------------------------------------------

void FacebookService::SendEvent(const FbEvent& event) {
    // The short form is for an event with neither value nor parameters. LogLevelEvent(5) has a
    // parameter but no value, so it is sent with value 0 and {"fb_level": "5"}. An explicit value
    // of 0 also takes the long form, because the optional is set.
    if (!event.eventValue && event.parameters.empty()) {
        Sdk().LogAppEvent(event.eventName);
    } else {
        Sdk().LogAppEvent(event.eventName, event.eventValue.value_or(0.0f), Texts(event.parameters));
    }
}

void FacebookService::QueueEvent(FbEvent event) {
    if (!eventsQueue_) eventsQueue_ = std::make_unique<std::deque<FbEvent>>();
    // Room is made before the push, so the queue does not grow beyond MaxQueuedEvents: at the
    // limit one event leaves and one enters. The warning is given once, not for each dropped
    // event.
    if (eventsQueue_->size() >= MaxQueuedEvents) {
        if (!dropWarned_) {
            Log::WarningFormat("{0} :: {1} :: the queue holds {2} events; dropping the oldest until the SDK is up",
                               ClassName, "LogEvent", std::to_string(MaxQueuedEvents));
            dropWarned_ = true;
        }
        eventsQueue_->pop_front();
    }
    eventsQueue_->push_back(std::move(event));
}

void FacebookService::HandleEvent(const char* operation, FbEvent event) {
    // ReadyFor may itself complete the start, which keeps the order: with A and B queued and the
    // SDK just up, logging C sends A and B inside this call and then C.
    if (ReadyFor(operation)) {
        SendEvent(event);
    } else {
        QueueEvent(std::move(event));
    }
}

void FacebookService::LogEvent(const std::string& logEventName) { HandleEvent("LogEvent", FbEvent{logEventName, {}, {}}); }

void FacebookService::LogEvent(const std::string& logEventName, std::optional<float> valueToSum,
                               const FacebookParameters& parameters) {
    HandleEvent("LogEvent", FbEvent{logEventName, parameters, valueToSum});
}

void FacebookService::LogLevelEvent(std::int32_t level) {
    HandleEvent("LogLevelEvent", FbEvent{"fb_mobile_level_achieved", {{"fb_level", level}}, {}});
}

void FacebookService::LogCompletedTutorial(const std::string& contentId, bool success) {
    // The outcome is sent as the number 1 or 0, and the event carries no value to sum.
    HandleEvent("LogCompletedTutorial",
                FbEvent{"fb_mobile_tutorial_completion", {{"fb_content_id", contentId}, {"fb_success", success ? 1 : 0}}, {}});
}

void FacebookService::LogSpentCreditsEvent(const std::string& contentId, const std::string& contentType, float totalValue) {
    // The total goes into the event's value and not into its parameters, so SendEvent passes it on
    // as the amount.
    HandleEvent("LogSpentCreditsEvent",
                FbEvent{"fb_mobile_spent_credits", {{"fb_content_id", contentId}, {"fb_content_type", contentType}}, totalValue});
}

// ---- Operations that need the SDK ---------------------------------------------------------------

void FacebookService::LogPurchase(float purchaseValue, const std::string& currency) {
    LogPurchase(purchaseValue, currency, {});
}

void FacebookService::LogPurchase(float purchaseValue, const std::string& currency, const FacebookParameters& parameters) {
    // Unlike app events, purchases are not queued: one logged before the SDK is up is dropped with
    // a warning, so the caller must wait for readiness.
    if (!ReadyFor("LogPurchase")) return;
    Sdk().LogPurchase(purchaseValue, currency, Texts(parameters));
}

void FacebookService::FacebookLogin(const std::vector<std::string>& permissions, Callback<LoginResult> callback) {
    FacebookLogin(permissions, true, std::move(callback));
}

void FacebookService::FacebookLogin(const std::vector<std::string>& permissions, bool readPermission,
                                    Callback<LoginResult> callback) {
    // When the SDK is not up the callback is not called at all. The same holds for GraphApiCall,
    // ShareLink and Invite, so callers must not wait for an answer without checking first.
    if (!ReadyFor("FacebookLogin")) return;
    auto answer = Delivering(alive_, std::move(callback), [this](LoginResult& result, const platform::SocialAnswer& given) {
        // The login state is read from the SDK when the answer arrives, while the other fields are
        // copied from the answer.
        result.IsLoggedIn = Sdk().IsLoggedIn();
        result.AuthenticationTokenString = given.authenticationToken;
        result.UserId = given.userId;
        result.AccessTokenString = given.accessToken;
        result.ExpirationTime = given.expirationTime;
        result.Permissions = given.permissions;
    });
    if (readPermission) {
        Sdk().LogInWithReadPermissions(permissions, std::move(answer));
    } else {
        Sdk().LogInWithPublishPermissions(permissions, std::move(answer));
    }
}

void FacebookService::FacebookLogout() {
    if (ReadyFor("FacebookLogout")) Sdk().LogOut();
}

void FacebookService::GraphApiCall(const std::string& query, HttpMethod method, Callback<GraphApiResult> callback) {
    GraphApiCall(query, method, std::map<std::string, std::string>{}, std::move(callback));
}

void FacebookService::GraphApiCall(const std::string& query, HttpMethod method, const GraphForm& form,
                                   Callback<GraphApiResult> callback) {
    std::map<std::string, std::string> fields;
    // Assignment lets the last value win if a name is repeated: a=1 followed by a=2 sends a=2.
    for (const auto& [name, value] : form.fields) fields[name] = value;
    GraphApiCall(query, method, fields, std::move(callback));
}

void FacebookService::GraphApiCall(const std::string& query, HttpMethod method,
                                   const std::map<std::string, std::string>& formData, Callback<GraphApiResult> callback) {
    if (!ReadyFor("GraphApiCall")) return;
    // The form data goes to the SDK as given, whatever the method, and Delivering adds the list
    // and texture flag to the common result fields.
    Sdk().GraphApi(query, method, formData,
                   Delivering(alive_, std::move(callback), [](GraphApiResult& result, const platform::SocialAnswer& given) {
                       result.ResultList = given.resultList;
                       result.Texture = given.hasTexture;
                   }));
}

void FacebookService::ShareLink(const std::string& link, Callback<ShareResult> callback) {
    if (!ReadyFor("ShareLink")) return;
    Sdk().ShareLink(link, "", "", "",
                    Delivering(alive_, std::move(callback),
                               [](ShareResult& result, const platform::SocialAnswer& given) { result.PostId = given.postId; }));
}

void FacebookService::Invite(const std::string& message, Callback<InviteResult> callback) {
    if (!ReadyFor("Invite")) return;
    // The request id and recipients come from the answer, so they describe what the SDK reports
    // and not what was asked for.
    Sdk().AppRequest(message, Delivering(alive_, std::move(callback), [](InviteResult& result, const platform::SocialAnswer& given) {
                         result.RequestId = given.requestId;
                         result.Recipients = given.recipients;
                     }));
}

}  // namespace Mirelo
