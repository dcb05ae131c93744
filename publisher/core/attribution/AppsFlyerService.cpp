// The attribution service.
//
// Sections:
//   1. The run's state (listener, started flag, conversion data)
//   2. AppsFlyerListener
//   3. Start and stop, the purchase connector
//   4. Starting the provider (consent, customer id, ad-revenue connector)
//   5. What goes out (custom id, events, purchases, ad revenue, additional data)
//   6. Conversion data

#include "publisher/core/attribution/AppsFlyerService.h"

#include <exception>
#include <utility>

#include "engine/device/JavaBridge.h"
#include "engine/core/MainThread.h"
#include "engine/core/Ref.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/serialization/Json.h"
#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "platform/Platform.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/metadata/ApplicationMetadataService.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"

// Connects the app to an attribution SDK: it starts the SDK once consent is answered, sends
// events, purchases and ad revenue to it, and takes conversion data back. SDK callbacks reach a
// listener object by method name; the listener raises events, and the service parses the data,
// passes parts to analytics and raises its own events. The listener, the started flag and the
// conversion data are shared by service instances and last as long as the listener's object.
// OnInitialize comes before a start, because it loads the configuration that starting reads. A
// start can wait for a custom user id, for consent, or for both.
ENGINE_REGISTER(Mirelo::IAttributionService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::AppsFlyerService, Mirelo::CoreService, Mirelo::IAttributionService);
ENGINE_REGISTER(Mirelo::AppsFlyerListener, engine::Component);

MIRELO_DECLARE_SERVICE(Mirelo::IAttributionService, Mirelo::ServiceDeclaration().IdentifyingType());
// The Firebase services are ordered before this one but not required: an automatic start inside
// OnInitialize reads the analytics instance id, and the code simply goes on without it when that
// service is absent.
MIRELO_DECLARE_SERVICE(Mirelo::AppsFlyerService,
                       Mirelo::ServiceDeclaration()
                           .RequiredServices({"Mirelo::IConsentService", "Mirelo::IAdvertisingIdService",
                                              "Mirelo::IApplicationMetadataService"})
                           .InitializeAfterServices({"Mirelo::IFirebaseService", "Mirelo::IFirebaseMessagingService"}));

namespace Mirelo {

namespace {

constexpr const char* ServiceName = "AppsFlyerService";

// ---- 1. The run's state -------------------------------------------------------------------------

struct RunState {
    // Tests false once the listener's object is destroyed, which is how Listener() notices that a
    // run has ended.
    engine::Ref<AppsFlyerListener> appsFlyerListener;
    // Set when StartAttributionProvider gets past the consent check; it goes back to false only
    // when Listener() replaces the whole state.
    bool started = false;
    // Empty until a payload has been parsed; a later payload that cannot be parsed leaves the
    // earlier data in place.
    std::optional<ConversionDataMap> conversionData;
};

// A function-local static is built on first use, so it does not depend on the order in which other
// globals are initialized. Access is not locked, so keep it on the main thread.
RunState& Run() {
    static RunState state;
    return state;
}

// The listener of this run, made when there is none: a run ends with its object, and with it
// the started flag and the conversion data.
AppsFlyerListener& Listener() {
    RunState& run = Run();
    if (!run.appsFlyerListener) {
        // The reset comes before the new object is made, so that a started flag or conversion data
        // from the previous run cannot be taken for this run's.
        run = RunState{};
        engine::SceneObject* object = engine::SceneObject::Create(AppsFlyerListener::ObjectName);
        // The object has to survive scene changes, since losing it would drop the SDK's callbacks
        // and make the run count as not started.
        engine::DontDestroyOnLoad(object);
        run.appsFlyerListener = engine::Ref<AppsFlyerListener>(object->AddComponent<AppsFlyerListener>());
    }
    return *run.appsFlyerListener.Get();
}

// Prefers the configuration already in use and loads one only when there is none. OnInitialize
// still tests the result for null.
std::shared_ptr<Config> CurrentConfiguration() {
    if (auto config = ConfigTools::CurrentConfig()) return config;
    return ConfigTools::LoadConfig();
}

// The conversion data as it may be logged: the status as it is, every other value redacted.
std::string RedactedConversionText(const std::string& text) {
    auto parsed = engine::Json::Parse(text);
    // Text that is not a JSON object is described by its size alone, so no part of it reaches the
    // log: "[1]" gives "<unreadable, 3 bytes>".
    if (!parsed.ok() || !parsed.value().is_object()) return "<unreadable, " + std::to_string(text.size()) + " bytes>";
    engine::JsonNode shown = engine::JsonNode::object();
    for (auto it = parsed.value().begin(); it != parsed.value().end(); ++it) {
        // Member names stay visible and values do not: {"af_status":"Organic","campaign":"x"} is
        // logged with "Organic" kept and "x" replaced by "<redacted>".
        shown[it.key()] = it.key() == "af_status" ? it.value() : engine::JsonNode("<redacted>");
    }
    return engine::Json::Dump(shown);
}

// Finds a non-empty text value. A missing key, a value of another type and an empty string all
// give null, so callers need a single test. The pointer refers into the map and is valid only
// while that entry exists.
const std::string* TextMember(const ConversionDataMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    // The pointer form of any_cast returns null on a type mismatch, where the reference form would
    // throw.
    const auto* text = std::any_cast<std::string>(&it->second);
    return text && !text->empty() ? text : nullptr;
}

bool IsIosBuild() {
    const std::string platform = engine::Application::platform();
    return platform == "IPhonePlayer" || platform == "iOS";
}

}  // namespace

// ---- 2. AppsFlyerListener -----------------------------------------------------------------------

void AppsFlyerListener::ReceiveMessage(const std::string& method, const std::string& text) {
    // These literals are the names under which the SDK's messages arrive, so renaming a method
    // here does not change what must be matched. An unmatched name is logged and dropped.
    if (method == "onConversionDataSuccess") {
        onConversionDataSuccess(text);
    } else if (method == "onConversionDataFail") {
        onConversionDataFail(text);
    } else if (method == "onAppOpenAttribution") {
        onAppOpenAttribution(text);
    } else if (method == "onAppOpenAttributionFailure") {
        onAppOpenAttributionFailure(text);
    } else if (method == "didReceivePurchaseRevenueValidationInfo") {
        didReceivePurchaseRevenueValidationInfo(text);
    } else if (method == "didReceivePurchaseRevenueError") {
        didReceivePurchaseRevenueError(text);
    } else {
        Log::WarningFormat("{0} :: {1} :: no method '{2}'", ObjectName, "ReceiveMessage", method);
    }
}

// Passes the raw text on; parsing is left to the service's OnConversionDataSuccess, which
// subscribes in OnInitialize.
void AppsFlyerListener::onConversionDataSuccess(const std::string& conversionData) {
    ConversionDataSuccess.Invoke(conversionData);
}

void AppsFlyerListener::onConversionDataFail(const std::string& error) { ConversionDataFail.Invoke(error); }

void AppsFlyerListener::onAppOpenAttribution(const std::string& attributionData) {
    AppOpenAttribution.Invoke(attributionData);
}

void AppsFlyerListener::onAppOpenAttributionFailure(const std::string& error) { AppOpenAttributionFailure.Invoke(error); }

// Purchase validation results end here as log lines; unlike the conversion callbacks, they raise
// no event.
void AppsFlyerListener::didReceivePurchaseRevenueValidationInfo(const std::string& validationInfo) {
    Log::InfoFormat("{0} :: {1} :: {2}", ObjectName, "didReceivePurchaseRevenueValidationInfo", validationInfo);
}

void AppsFlyerListener::didReceivePurchaseRevenueError(const std::string& error) {
    Log::InfoFormat("{0} :: {1} :: {2}", ObjectName, "didReceivePurchaseRevenueError", error);
}

// ---- 3. Start and stop --------------------------------------------------------------------------

AppsFlyerService::~AppsFlyerService() { *alive_ = false; }

// Fetches the platform's shared SDK on first use and keeps it, so methods such as SetCustomUserId
// can reach it even before OnInitialize has run.
platform::LocalAttributionSdk& AppsFlyerService::Sdk() const {
    if (!sdk_) sdk_ = platform::Platform::Current().attributionShared();
    return *sdk_;
}

AppsFlyerListener* AppsFlyerService::appsFlyerListener() { return Run().appsFlyerListener.Get(); }

// Both parts are needed: after the listener's object is destroyed the flag may still be true,
// until Listener() resets the state.
bool AppsFlyerService::appsFlyerStarted() { return Run().appsFlyerListener && Run().started; }

void AppsFlyerService::OnInitialize() {
    if (auto config = CurrentConfiguration()) configNode_ = config->GetConfigNode<AppsFlyerConfigNode>(AppsFlyerConfigNode::ConfigKey);
    // With no configuration or no node of this key, a default node stands in, so the code after
    // this point can read configNode_ without a null test.
    if (!configNode_) configNode_ = std::make_shared<AppsFlyerConfigNode>();

    // Subscribing comes before Sdk().Init, so a callback that arrives during or right after Init
    // already has a handler.
    AppsFlyerListener& listener = Listener();
    // The listener outlives this service; a service that went without a stop is not called.
    conversionSuccess_ = listener.ConversionDataSuccess.Add([this, alive = alive_](const std::string& text) {
        // The shared flag outlives the service, and the destructor sets it to false. It is tested
        // before `this` is used, because the listener may still hold this handler after the
        // service is gone.
        if (*alive) OnConversionDataSuccess(text);
    });
    conversionFail_ = listener.ConversionDataFail.Add([this, alive = alive_](const std::string& error) {
        if (*alive) OnConversionDataFail(error);
    });

    // The SDK calls the listener by name from wherever it runs; the call goes on on the main
    // thread, and nowhere once the listener is gone.
    auto target = std::make_shared<engine::Ref<AppsFlyerListener>>(Run().appsFlyerListener);
    // Captures the listener reference and not the service, so delivery does not depend on the
    // service's lifetime. The texts are copied into the call because a posted call runs after the
    // SDK's own strings may be gone.
    auto deliver = [target](const std::string& method, const std::string& text) {
        auto call = [target, method, text] {
            // The reference is resolved when the call runs, not when it is posted, since the
            // object can be destroyed while the call waits in the queue.
            if (AppsFlyerListener* receiver = target->Get()) receiver->ReceiveMessage(method, text);
        };
        if (engine::MainThread::IsCurrent()) {
            call();
        } else {
            engine::MainThread::Post(std::move(call));
        }
    };
    auto* metadata = Core::GetService<IApplicationMetadataService>();
    // Without a metadata service the application identifier is passed as an empty string and
    // initialization still goes on.
    Sdk().Init(configNode_->devKey, metadata ? metadata->StoreApplicationIdentifier() : std::string(), std::move(deliver));
    Sdk().SetIsDebug(configNode_->debugMode);
    Sdk().EnableTcfDataCollection(true);

    InitAppsFlyerPurchaseConnector();
    // When a custom user id is required, the automatic start is left to SetCustomUserId. With
    // startAutomatically off, nothing starts until StartAttributionProvider is called from
    // outside.
    if (configNode_->startAutomatically && !configNode_->startRequiresCustomUserId) StartAttributionProvider();
}

void AppsFlyerService::OnDeinitialize() {
    // Reads the stored reference instead of calling Listener(), which would create a new object
    // during shutdown if the old one were already gone.
    if (AppsFlyerListener* listener = Run().appsFlyerListener.Get()) {
        listener->ConversionDataSuccess.Remove(conversionSuccess_);
        listener->ConversionDataFail.Remove(conversionFail_);
    }
    conversionSuccess_ = {};
    conversionFail_ = {};
    UnsubscribeFromConsent();
}

void AppsFlyerService::InitAppsFlyerPurchaseConnector() {
    if (!configNode_->usePurchaseConnector) {
        Log::WarningFormat(
            "{0} :: {1} :: Purchase Connector will not be initialized, because Purchase Connector is turned off in "
            "Config Node.",
            ServiceName, "InitAppsFlyerPurchaseConnector");
        return;
    }
    // The connector relies on the billing class being known to the Java bridge; without it the
    // method returns before any connector call is made.
    if (!engine::JavaBridge::IsRegistered(BillingClassName)) {
        Log::InfoFormat("{0} :: {1} :: BillingClientStateListener Not Exist, tracking In App Purchases will not be possible.",
                        ServiceName, "InitAppsFlyerPurchaseConnector");
        return;
    }
    // The options are set between InitPurchaseConnector and BuildPurchaseConnector, and observing
    // begins last, on the finished connector.
    Sdk().InitPurchaseConnector("google_play");
    Sdk().SetPurchaseConnectorSandbox(configNode_->purchaseConnectorSandbox);
    Sdk().SetAutoLogSubscriptions(true);
    Sdk().SetAutoLogInApps(true);
    Sdk().EnablePurchaseValidationCallbacks(true);
    Sdk().BuildPurchaseConnector();
    Sdk().StartObservingTransactions();
}

// ---- 4. Starting the provider -------------------------------------------------------------------

void AppsFlyerService::StartAttributionProvider() {
    // Makes repeated calls harmless within a run, including one from a newly created service,
    // because the flag belongs to the run and not to the instance.
    if (appsFlyerStarted()) return;
    auto* consent = Core::GetService<IConsentService>();
    // Asked is not answered: a dialog still open has told the SDK nothing it may go by.
    if (consent && !(consent->DidAskForConsent(ConsentType::All) && consent->DidAnswerConsent(ConsentType::All))) {
        // Subscribes once however often a start is attempted while consent is open; a second
        // subscription would overwrite consentChanged_ and leave the first with no handle to
        // remove it.
        if (!waitingForConsent_) {
            Log::InfoFormat("{0} :: {1} :: waiting for every consent to be answered", ServiceName,
                            "StartAttributionProvider");
            waitingForConsent_ = true;
            consentChanged_ = consent->ConsentChanged().Add([this, alive = alive_](ConsentType) {
                if (*alive) OnConsentChanged();
            });
        }
        return;
    }
    // Without a consent service there is nothing to subscribe to, so the start is refused and not
    // postponed; a later call has to try again.
    if (!consent) {
        Log::WarningFormat("{0} :: {1} :: no consent service; the provider is not started", ServiceName,
                           "StartAttributionProvider");
        return;
    }
    Log::InfoFormat("{0} :: {1}", ServiceName, "StartAttributionProvider");
    // Set before the SDK and the subscribers of AttributionProviderStarted are called, so a nested
    // call to this method returns at the top.
    Run().started = true;

    // The analytics instance id is a fallback for the customer id. It is skipped when
    // SetCustomUserId has already supplied one, which it would otherwise overwrite, and it is set
    // before Start so that the SDK has it from the beginning.
    if (!hasCustomUserId_ && !configNode_->startRequiresCustomUserId) {
        auto* analytics = Core::GetService<IFirebaseService>();
        if (analytics && analytics->IsInitialized()) {
            const std::optional<std::string> id = analytics->AppInstanceId();
            if (id && !id->empty()) Sdk().SetCustomerUserId(*id);
        }
    }
    isAttributionProviderStarted_ = true;
    Sdk().Start();
    // Uninstall tracking needs a push-messaging service, which this program does not have.
    InitAppsFlyerAdRevenueConnector();
    AttributionProviderStarted.Invoke();
}

void AppsFlyerService::OnConsentChanged() {
    auto* consent = Core::GetService<IConsentService>();
    // The event can fire after a single answer; until all consents are asked and answered the
    // subscription stays and the wait goes on.
    if (!consent || !consent->DidAskForConsent(ConsentType::All) || !consent->DidAnswerConsent(ConsentType::All)) return;
    // The wait ends before the start is tried, so that if StartAttributionProvider has to wait
    // again, it finds waitingForConsent_ false and can subscribe anew.
    UnsubscribeFromConsent();
    StartAttributionProvider();
}

void AppsFlyerService::UnsubscribeFromConsent() {
    // Lets OnDeinitialize call this at any time: with no wait in progress there is no handle to
    // remove.
    if (!waitingForConsent_) return;
    waitingForConsent_ = false;
    if (auto* consent = Core::GetService<IConsentService>()) consent->ConsentChanged().Remove(consentChanged_);
    consentChanged_ = {};
}

void AppsFlyerService::InitAppsFlyerAdRevenueConnector() {
    if (!configNode_->useAdRevenueConnector) {
        Log::WarningFormat(
            "{0} :: {1} :: Ad Revenue Connector will not be initialized, because Ad Revenue Connector is turned off in "
            "Config Node.",
            ServiceName, "InitAppsFlyerAdRevenueConnector");
        return;
    }
    Sdk().SetAdRevenueDebug(configNode_->adRevenueConnectorSandbox);
    Sdk().StartAdRevenue();
}

// ---- 5. What goes out ---------------------------------------------------------------------------

std::string AppsFlyerService::UniqueDeviceId() const { return Sdk().GetAppsFlyerId(); }

void AppsFlyerService::SetCustomUserId(const std::string& customUserId) {
    // Marked before the possible start below, so that StartAttributionProvider does not replace
    // this id with the analytics one.
    hasCustomUserId_ = true;
    Sdk().SetCustomerUserId(customUserId);
    if (configNode_ && configNode_->startAutomatically && configNode_->startRequiresCustomUserId) StartAttributionProvider();
}

void AppsFlyerService::SendEvent(const std::string& eventName) { Sdk().SendEvent(eventName, std::nullopt); }

void AppsFlyerService::SendEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters) {
    Sdk().SendEvent(eventName, parameters);
}

void AppsFlyerService::TrackPurchase(double revenue, const std::string& currency, const std::string& contentId) {
    if (!configNode_) return;
    if (configNode_->usePurchaseConnector) {
        // The purchase connector logs store purchases itself, except for the stores it does
        // not observe.
        if (IsIosBuild()) return;
        const Store store = configNode_->storeVariant;
        // With the connector on, a purchase is sent from here only for these three stores: amazon
        // goes on to SendEvent, while any other store variant returns to avoid counting the
        // purchase twice.
        if (store != Store::amazon && store != Store::samsung && store != Store::huawei) return;
    }
    // The quantity is fixed at one, so revenue is the amount of the whole purchase. The invariant
    // culture keeps the decimal point on every device: 1.5 is sent as "1.5", never as "1,5".
    SendEvent("af_purchase", {{"af_currency", currency},
                              {"af_revenue", engine::ToString(revenue, engine::Culture::Invariant())},
                              {"af_quantity", "1"},
                              {"af_content_id", contentId}});
}

void AppsFlyerService::LogAdRevenue(const std::string& monetizationNetwork, AdRevenueMediation mediation, double revenue,
                                    const std::string& revenueCurrency,
                                    const std::map<std::string, std::string>& revenueParameters) {
    if (!configNode_ || !configNode_->useAdRevenueConnector) {
        Log::WarningFormat(
            "{0} :: {1} :: AppsFlyer will not log ad revenue, because Ad Revenue Connector is turned off in Config Node.",
            ServiceName, "LogAdRevenue");
        return;
    }
    // Stays null for Other, and would for an enumerator with no case of its own; the test after
    // the switch then drops the report with a warning.
    const char* code = nullptr;
    switch (mediation) {
        case AdRevenueMediation::LevelPlay: code = platform::AttributionMediationNetwork::IronSource; break;
        case AdRevenueMediation::AppLovinMax: code = platform::AttributionMediationNetwork::ApplovinMax; break;
        case AdRevenueMediation::Custom: code = platform::AttributionMediationNetwork::Custom; break;
        case AdRevenueMediation::Direct: code = platform::AttributionMediationNetwork::DirectMonetization; break;
        case AdRevenueMediation::Other: break;
    }
    if (!code) {
        Log::WarningFormat("{0} :: {1} :: AppsFlyer will not log ad revenue for mediation type other.", ServiceName,
                           "LogAdRevenue");
        return;
    }
    Sdk().LogAdRevenue({monetizationNetwork, code, revenueCurrency, revenue, revenueParameters});
}

void AppsFlyerService::LogAdRevenue(const std::string& network, int mediation, double revenue, const std::string& currency,
                                    const std::map<std::string, std::string>& additional) {
    // The number is checked before the cast, so the typed overload receives a value between
    // LevelPlay and Other. Other itself passes here and is turned away there.
    if (mediation < static_cast<int>(AdRevenueMediation::LevelPlay) || mediation > static_cast<int>(AdRevenueMediation::Other)) {
        Log::WarningFormat("{0} :: {1} :: unknown mediation {2}; the ad revenue is not logged", ServiceName, "LogAdRevenue",
                           mediation);
        return;
    }
    LogAdRevenue(network, static_cast<AdRevenueMediation>(mediation), revenue, currency, additional);
}

void AppsFlyerService::SetAdditionalData(const std::map<std::string, std::string>& additionalData) {
    Sdk().SetAdditionalData(additionalData);
}

// ---- 6. Conversion data -------------------------------------------------------------------------

const ConversionDataMap& AppsFlyerService::conversionData() const {
    static const ConversionDataMap none;
    // Gives an empty map when nothing has been received, so callers can read without a test; use
    // ConversionData() to tell "nothing yet", which is null, from an empty result.
    return Run().conversionData ? *Run().conversionData : none;
}

const ConversionDataMap* AppsFlyerService::ConversionData() const {
    return Run().conversionData ? &*Run().conversionData : nullptr;
}

void AppsFlyerService::SetUserProperty(const std::string& name, const std::string& value) {
    auto* analytics = Core::GetService<IFirebaseService>();
    // Properties are dropped, not queued, while analytics is absent or not initialized.
    if (analytics && analytics->IsInitialized()) analytics->SetUserPropertyString(name, value);
}

void AppsFlyerService::OnConversionDataSuccess(const std::string& conversionData) {
    Log::InfoFormat("{0} :: {1} :: conversionData={2}", ServiceName, "OnConversionDataSuccess",
                    RedactedConversionText(conversionData));
    auto parsed = platform::LocalAttributionSdk::ConversionDataToMap(conversionData);
    // On unreadable data the status is set before the event, so a subscriber that asks for it sees
    // Failed.
    if (!parsed.ok()) {
        Log::WarningFormat("{0} :: {1} :: Exception while parsing conversion data={2}", ServiceName,
                           "OnConversionDataSuccess", parsed.error());
        conversionDataStatus_ = ConversionStatus::Failed;
        ConversionDataFailed.Invoke(parsed.error());
        return;
    }
    Run().conversionData = std::move(parsed).value();
    // The data is kept from here on: a failure while passing it to analytics is only logged.
    try {
        const ConversionDataMap& map = *Run().conversionData;
        if (const std::string* status = TextMember(map, "af_status")) {
            const std::string* source = TextMember(map, "media_source");
            // A status of "Non-organic" with media_source "partner_a" sets ad_network to
            // "partner_a"; "Organic", or a missing source, sets "organic". Without af_status the
            // property is left as it was.
            SetUserProperty("ad_network", *status == "Non-organic" && source ? *source : std::string("organic"));
        }
        if (const std::string* campaign = TextMember(map, "campaign")) SetUserProperty("campaign", *campaign);
    } catch (const std::exception& error) {
        Log::WarningFormat("{0} :: {1} :: Exception while parsing conversion data={2}", ServiceName,
                           "OnConversionDataSuccess", error.what());
    }
    // Reached even when the analytics step threw, since the data itself was parsed and stored;
    // subscribers get the stored map and not a copy made here.
    conversionDataStatus_ = ConversionStatus::Received;
    ConversionDataReceived.Invoke(*Run().conversionData);
}

void AppsFlyerService::OnConversionDataFail(const std::string& error) {
    Log::InfoFormat("{0} :: {1} :: error={2}", ServiceName, "OnConversionDataFail", error);
    // Here "unknown" keeps a failed lookup apart from "organic", which the success path uses.
    // Conversion data stored earlier in the run is not cleared.
    SetUserProperty("ad_network", "unknown");
    conversionDataStatus_ = ConversionStatus::Failed;
    ConversionDataFailed.Invoke(error);
}

}  // namespace Mirelo
