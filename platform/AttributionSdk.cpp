/*
 * Stands in for the attribution SDK inside the process: calls are noted in memory, events and ad
 * revenue can also go to a file, and the install's conversion answer is played back from settings
 * or scripting. Init stores the listener, and the first Start after it picks the scripted outcome
 * and schedules one answer through the dispatcher, which ends in Deliver. One non-recursive mutex
 * guards the state shared between callers and dispatcher callbacks. Record takes that mutex
 * itself, so methods call it before locking; calling it with the lock held would deadlock. File
 * writes and listener calls happen after the lock is released.
 */
#include "platform/AttributionSdk.h"

// Sections:
//   1. Settings and helpers
//   2. The SDK
//   3. The connectors
//   4. The JSON helper
//   5. Scripting and records

#include <cstdio>
#include <utility>

#include "engine/core/Guid.h"
#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "platform/Masking.h"
#include "platform/PlatformSettings.h"
#include "platform/RecordFile.h"

namespace platform {

// ---- 1. Settings and helpers ------------------------------------------------------------------

namespace {

// Conversion data is a few hundred bytes; anything much bigger is not conversion data.
constexpr std::size_t kMaxConversionBytes = 64u * 1024u;

// The text form lets switches share the single string argument of a recorded call, so a test
// compares against "true" or "false".
const char* BoolArgument(bool value) { return value ? "true" : "false"; }

// Starting from an explicit object makes an empty map come out as {} rather than null, so a line's
// params stay an object.
engine::JsonNode ValuesObject(const std::map<std::string, std::string>& values) {
    engine::JsonNode object = engine::JsonNode::object();
    for (const auto& [key, value] : values) object[key] = value;
    return object;
}

// {"b": "2", "a": "1"} gives "a=1, b=2", in the map's key order whatever order the caller used.
// Nothing is escaped, so the text is for reading and comparing, not for parsing back.
std::string Joined(const std::map<std::string, std::string>& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        if (!text.empty()) text += ", ";
        text += key + "=" + value;
    }
    return text;
}

}  // namespace

// The match is exact and case-sensitive: "Received" fails, and the error text quotes the offending
// word.
engine::Result<ConversionOutcome> ParseConversionOutcome(std::string_view text) {
    if (text == "received") return ConversionOutcome::Received;
    if (text == "failed") return ConversionOutcome::Failed;
    if (text == "never") return ConversionOutcome::Never;
    return engine::Result<ConversionOutcome>::Fail("conversion '" + std::string(text) +
                                                   "'; expected received, failed or never");
}

LocalAttributionSdk::LocalAttributionSdk(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings)
    : dispatcher_(std::move(dispatcher)) {
    // No lock is taken in the constructor, because no other thread can hold this object yet.
    const engine::JsonNode section = PlatformSettings::Section(settings, "attribution");
    callbackThread_ = PlatformSettings::Thread(section, CallbackThread::Main, "attribution");
    conversionDelay_ = PlatformSettings::Number(section, "conversionDelaySeconds", conversionDelay_);
    writeFile_ = PlatformSettings::Bool(section, "writeFile", true);
    deviceId_ = PlatformSettings::Text(section, "deviceId", "");
    // Without a configured id each instance gets a fresh one, so set deviceId in the settings when
    // a stable value across runs matters.
    if (deviceId_.empty()) deviceId_ = engine::Guid::NewGuid().ToString();
    conversionError_ = PlatformSettings::Text(section, "conversionError", conversionError_);

    const std::string outcome = PlatformSettings::Text(section, "conversion", "received");
    if (auto parsed = ParseConversionOutcome(outcome)) {
        outcome_ = parsed.value();
    } else {
        // An unknown word only costs a warning: outcome_ keeps its initial value, Received.
        engine::Debug::LogWarning("Platform settings, attribution: " + parsed.error() + "; conversion data is received");
    }
    auto data = section.find("conversionData");
    if (data != section.end() && data->is_object()) {
        conversionText_ = engine::Json::Dump(*data);
    } else {
        conversionText_ = R"({"af_status":"Organic","is_first_launch":true})";
    }
    // Read after conversionData so that the raw text wins when both are given. It is not parsed
    // here, which lets malformed answers reach the listener. An empty string counts as given; a
    // value that is not a string is ignored.
    if (auto text = section.find("conversionText"); text != section.end() && text->is_string()) {
        conversionText_ = text->get<std::string>();
    }
}

// Entries are added even for calls that then do nothing, such as a Start before Init or an event
// without a name.
void LocalAttributionSdk::Record(std::string name, std::string argument) {
    std::lock_guard lock(mutex_);
    calls_.push_back(AttributionCall{std::move(name), std::move(argument)});
}

// The flag is copied under the lock and the file written outside it, so slow disk access doesn't
// hold up other callers. With concurrent callers, the order of lines may therefore differ from the
// order in memory.
void LocalAttributionSdk::Append(std::string_view name, const engine::JsonNode& params) {
    bool write;
    {
        std::lock_guard lock(mutex_);
        write = writeFile_;
    }
    if (write) {
        records_.AppendRecord(engine::Application::dataFolder() / FileName, UtcTimestamp(), name, params);
    }
}

// Runs when the dispatcher fires, and reads the listener only then: if Init is called again during
// the delay, the newer listener gets the answer. The copy is called without the lock, so a
// listener may call back into this object without deadlocking.
void LocalAttributionSdk::Deliver(const std::string& method, const std::string& text) {
    AttributionListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
    }
    if (!listener) {
        engine::Debug::LogWarning("Attribution stand-in: " + method + " has no listener to go to");
        return;
    }
    listener(method, text);
}

// ---- 2. The SDK ---------------------------------------------------------------------------------

void LocalAttributionSdk::Init(std::string_view devKey, std::string_view appId, AttributionListener listener) {
    // Only the application id goes into the call record; the key can be read through DevKey.
    Record("Init", std::string(appId));
    // An empty key is only warned about: initialisation still completes and Start will answer.
    if (devKey.empty()) engine::Debug::LogWarning("Attribution stand-in: initialised without a dev key");
    std::lock_guard lock(mutex_);
    devKey_ = std::string(devKey);
    appId_ = std::string(appId);
    listener_ = std::move(listener);
    initialized_ = true;
}

void LocalAttributionSdk::SetIsDebug(bool debug) { Record("SetIsDebug", BoolArgument(debug)); }

void LocalAttributionSdk::EnableTcfDataCollection(bool enable) { Record("EnableTcfDataCollection", BoolArgument(enable)); }

void LocalAttributionSdk::Start() {
    Record("Start");
    ConversionOutcome outcome;
    std::string text;
    CallbackThread thread;
    double delay;
    {
        std::lock_guard lock(mutex_);
        // Returning before either flag is set keeps the answer available: Start, Init, Start still
        // delivers conversion data on the second start.
        if (!initialized_) {
            engine::Debug::LogWarning("Attribution stand-in: started before it was initialised; nothing is reported");
            return;
        }
        started_ = true;
        if (conversionAnswered_) return;
        // Set in the same locked section as the check, so two threads starting together can't both
        // schedule an answer. It is used up by a Never outcome too, so scripting another outcome
        // afterwards doesn't make a later Start answer.
        conversionAnswered_ = true;
        outcome = outcome_;
        // Outcome, text, thread and delay are copied now, so scripting changes made during the
        // delay don't alter the answer under way.
        text = outcome == ConversionOutcome::Failed ? conversionError_ : conversionText_;
        thread = callbackThread_;
        delay = conversionDelay_;
    }
    engine::Debug::Log("Attribution stand-in: started");
    if (outcome == ConversionOutcome::Never) return;
    const std::string method = outcome == ConversionOutcome::Received ? ConversionSuccessMethod : ConversionFailMethod;
    ScheduleListenerCall(method, std::move(text), thread, delay);
}

void LocalAttributionSdk::SetCustomerUserId(std::string_view id) {
    // The call record holds the id as given, so tests can compare it; the log line below is
    // masked.
    Record("SetCustomerUserId", std::string(id));
    {
        std::lock_guard lock(mutex_);
        customerUserId_ = std::string(id);
    }
    engine::Debug::Log("Attribution stand-in: customer user id " + Mask(id));
}

void LocalAttributionSdk::SendEvent(std::string_view name, const std::optional<std::map<std::string, std::string>>& values) {
    // Absent values and an empty map are treated alike: both are stored as an empty map and
    // written as {}.
    const std::map<std::string, std::string> given = values.value_or(std::map<std::string, std::string>{});
    Record("SendEvent", std::string(name));
    if (name.empty()) {
        engine::Debug::LogWarning("Attribution stand-in: an event without a name is dropped");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        events_.push_back(AttributionEvent{std::string(name), given});
    }
    Append(name, ValuesObject(given));
}

void LocalAttributionSdk::SetAdditionalData(const std::map<std::string, std::string>& data) {
    Record("SetAdditionalData", Joined(data));
    std::lock_guard lock(mutex_);
    // Merges rather than replaces: {a=1, b=2} followed by {b=3} leaves a=1, b=3. The call record
    // shows only what each call passed, here "b=3".
    for (const auto& [key, value] : data) additionalData_[key] = value;
}

void LocalAttributionSdk::UpdateServerUninstallToken(std::string_view token) {
    // Unlike the customer id, the token is masked even in the call record, and it is not stored
    // elsewhere.
    Record("UpdateServerUninstallToken", Mask(token));
}

std::string LocalAttributionSdk::GetAppsFlyerId() const {
    std::lock_guard lock(mutex_);
    return deviceId_;
}

// ---- 3. The connectors ------------------------------------------------------------------------

void LocalAttributionSdk::InitPurchaseConnector(std::string_view store) { Record("InitPurchaseConnector", std::string(store)); }

// The connector switches change no state beyond their call entry. No order between configuring,
// building and observing is enforced, so a test that cares must check the order in Calls.
void LocalAttributionSdk::SetPurchaseConnectorSandbox(bool sandbox) {
    Record("SetPurchaseConnectorSandbox", BoolArgument(sandbox));
}

void LocalAttributionSdk::SetAutoLogSubscriptions(bool on) { Record("SetAutoLogSubscriptions", BoolArgument(on)); }

void LocalAttributionSdk::SetAutoLogInApps(bool on) { Record("SetAutoLogInApps", BoolArgument(on)); }

void LocalAttributionSdk::EnablePurchaseValidationCallbacks(bool on) {
    Record("EnablePurchaseValidationCallbacks", BoolArgument(on));
}

void LocalAttributionSdk::BuildPurchaseConnector() { Record("BuildPurchaseConnector"); }

void LocalAttributionSdk::StartObservingTransactions() { Record("StartObservingTransactions"); }

void LocalAttributionSdk::SetAdRevenueDebug(bool debug) { Record("SetAdRevenueDebug", BoolArgument(debug)); }

void LocalAttributionSdk::StartAdRevenue() { Record("StartAdRevenue"); }

void LocalAttributionSdk::LogAdRevenue(const AttributionAdRevenue& revenue) {
    Record("LogAdRevenue", revenue.monetizationNetwork + " " + revenue.mediationNetwork);
    {
        std::lock_guard lock(mutex_);
        adRevenues_.push_back(revenue);
    }
    engine::JsonNode params = engine::JsonNode::object();
    params["monetizationNetwork"] = revenue.monetizationNetwork;
    params["mediationNetwork"] = revenue.mediationNetwork;
    params["currency"] = revenue.currency;
    // Stays a JSON number, while the entries of "parameters" are written as strings because the
    // map holds strings.
    params["revenue"] = revenue.revenue;
    params["parameters"] = ValuesObject(revenue.parameters);
    Append("ad_revenue", params);
}

// ---- 4. The JSON helper -----------------------------------------------------------------------

engine::Result<std::map<std::string, std::any>> LocalAttributionSdk::ConversionDataToMap(std::string_view json) {
    using Map = std::map<std::string, std::any>;
    // Checked before parsing so that oversized input costs no parse. The limit is inclusive: 65536
    // bytes pass, 65537 fail.
    if (json.size() > kMaxConversionBytes) {
        return engine::Result<Map>::Fail("conversion data of " + std::to_string(json.size()) + " bytes is too long");
    }
    auto parsed = engine::Json::Parse(std::string(json));
    if (!parsed.ok()) return engine::Result<Map>::Fail("conversion data is not JSON: " + parsed.error());
    const engine::JsonNode& object = parsed.value();
    if (!object.is_object()) return engine::Result<Map>::Fail("conversion data is not a JSON object");
    Map map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const engine::JsonNode& value = it.value();
        std::any converted;
        if (value.is_string()) {
            converted = value.get<std::string>();
        } else if (value.is_boolean()) {
            converted = value.get<bool>();
        } else if (value.is_number_integer()) {
            converted = value.get<std::int64_t>();
        } else if (value.is_number()) {
            converted = value.get<double>();
        } else if (!value.is_null()) {
            converted = engine::Json::Dump(value);
        }
        // A null reaches this line with nothing assigned, so its key is present with an empty
        // std::any and can be told apart from a missing key.
        map[it.key()] = std::move(converted);
    }
    return map;
}

// ---- 5. Scripting and records -----------------------------------------------------------------

void LocalAttributionSdk::SetCallbackThread(CallbackThread thread) {
    std::lock_guard lock(mutex_);
    callbackThread_ = thread;
}

void LocalAttributionSdk::SetConversionDelay(double seconds) {
    std::lock_guard lock(mutex_);
    conversionDelay_ = seconds;
}

void LocalAttributionSdk::ScriptConversionReceived(const engine::JsonNode& data) { ScriptConversionText(engine::Json::Dump(data)); }

// Affects only a start that has not answered yet. The stored error text is left alone, as the
// failure script leaves this text alone.
void LocalAttributionSdk::ScriptConversionText(std::string text) {
    std::lock_guard lock(mutex_);
    outcome_ = ConversionOutcome::Received;
    conversionText_ = std::move(text);
}

void LocalAttributionSdk::ScriptConversionFailed(std::string error) {
    std::lock_guard lock(mutex_);
    outcome_ = ConversionOutcome::Failed;
    conversionError_ = std::move(error);
}

void LocalAttributionSdk::ScriptConversionNever() {
    std::lock_guard lock(mutex_);
    outcome_ = ConversionOutcome::Never;
}

void LocalAttributionSdk::CallListener(std::string method, std::string text, CallbackThread thread) {
    // Bypasses the initialised and answered checks, so it can send repeated answers. Even with
    // zero delay the call goes through the dispatcher rather than directly to the listener.
    ScheduleListenerCall(std::move(method), std::move(text), thread, 0.0);
}

void LocalAttributionSdk::ScheduleListenerCall(std::string method, std::string text, CallbackThread thread, double delay) {
    // A strong pointer would keep the object alive until the callback ran. An instance not owned
    // by a shared_ptr yields an empty weak pointer here, and its listener calls are silently
    // dropped.
    std::weak_ptr<LocalAttributionSdk> weak = weak_from_this();
    dispatcher_->Schedule(
        delay, thread,
        [weak, method = std::move(method), text = std::move(text)] {
            if (auto self = weak.lock()) self->Deliver(method, text);
        },
        "attribution stand-in listener call");
}

// Returns a copy, as the other record readers do, so the caller can walk it while other threads
// keep recording.
std::vector<AttributionCall> LocalAttributionSdk::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t LocalAttributionSdk::CountCalls(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& call : calls_) count += call.name == name ? 1 : 0;
    return count;
}

std::vector<AttributionEvent> LocalAttributionSdk::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<AttributionAdRevenue> LocalAttributionSdk::AdRevenues() const {
    std::lock_guard lock(mutex_);
    return adRevenues_;
}

std::map<std::string, std::string> LocalAttributionSdk::AdditionalData() const {
    std::lock_guard lock(mutex_);
    return additionalData_;
}

std::string LocalAttributionSdk::CustomerUserId() const {
    std::lock_guard lock(mutex_);
    return customerUserId_;
}

std::string LocalAttributionSdk::DevKey() const {
    std::lock_guard lock(mutex_);
    return devKey_;
}

std::string LocalAttributionSdk::AppId() const {
    std::lock_guard lock(mutex_);
    return appId_;
}

bool LocalAttributionSdk::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

// True only after a Start that followed Init, and never reset; an early Start shows up in Calls
// but not here.
bool LocalAttributionSdk::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

}  // namespace platform
