/*
 * Imitates analytics, remote configuration and crash reporting inside the process, keeping what it
 * is told in memory for tests to read back. Events also go to a record file if enabled, and
 * crashes to a file of their own. Remote values are merged from two files and scripted overrides,
 * and become visible through ActivatedRemoteConfig when a fetch succeeds. Asynchronous replies go
 * through the dispatcher with a delay and thread copied at the request. One mutex guards the
 * shared state; methods release it before they call another locking method or a callback.
 */
#include "platform/AnalyticsSuite.h"

// Sections:
//   1. Settings and helpers
//   2. Analytics
//   3. Remote configuration
//   4. Crash reporting
//   5. Scripting and records

#include "engine/core/Guid.h"
#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "platform/Masking.h"
#include "platform/PlatformSettings.h"
#include "platform/RecordFile.h"

namespace platform {

// ---- 1. Settings and helpers ------------------------------------------------------------------

namespace {

// 4 MiB, the size limit handed to ReadText for each remote configuration file.
constexpr std::size_t kMaxRemoteConfigBytes = 4u * 1024u * 1024u;

// The text the suite delivers for a configured value: texts as they are, anything else in
// its JSON form ("true", "3", "0.25", or a nested object as compact JSON).
std::string RemoteText(const engine::JsonNode& value) {
    // Dump would put quotes around a text, so strings are returned directly.
    if (value.is_string()) return value.get<std::string>();
    // A null keeps its key in the result with an empty text, not the word "null".
    if (value.is_null()) return {};
    return engine::Json::Dump(value);
}

// Adds one file's values to the entries, the file winning on equal keys. With a=1, b=2 present, a
// file of b=3, c=4 gives a=1, b=3, c=4: a replaced key keeps its position and new keys go to the
// end. A file that cannot be used leaves the entries unchanged.
void MergeRemoteFile(const std::filesystem::path& path, RemoteConfigEntries& entries) {
    // A missing file is normal and not logged; one that exists but cannot be read is an error.
    if (!engine::Files::IsFile(path)) return;
    auto text = engine::Files::ReadText(path, kMaxRemoteConfigBytes);
    if (!text.ok()) {
        engine::Debug::LogError("Remote config stand-in: cannot read " + engine::PathToUtf8(path) + ": " + text.error());
        return;
    }
    auto parsed = engine::Json::Parse(text.value());
    // Valid JSON such as an array is refused too, since only an object has keys to merge.
    if (!parsed.ok() || !parsed.value().is_object()) {
        engine::Debug::LogError("Remote config stand-in: " + engine::PathToUtf8(path) +
                                " is not a JSON object and is ignored" +
                                (parsed.ok() ? std::string() : ": " + parsed.error()));
        return;
    }
    for (auto it = parsed.value().begin(); it != parsed.value().end(); ++it) {
        std::string value = RemoteText(it.value());
        bool replaced = false;
        // The entries are an ordered list of pairs, so an existing key is found by scanning.
        for (auto& entry : entries) {
            if (entry.first == it.key()) {
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) entries.emplace_back(it.key(), std::move(value));
    }
}

}  // namespace

// Analytics and remote configuration take their callback threads from separate sections, both
// falling back to the worker thread. Delays missing in the settings keep the members' initial
// values.
LocalAnalyticsSuite::LocalAnalyticsSuite(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings)
    : dispatcher_(std::move(dispatcher)) {
    const engine::JsonNode analytics = PlatformSettings::Section(settings, "analytics");
    const engine::JsonNode remote = PlatformSettings::Section(settings, "remoteConfig");
    callbackThread_ = PlatformSettings::Thread(analytics, CallbackThread::Worker, "analytics");
    remoteThread_ = PlatformSettings::Thread(remote, CallbackThread::Worker, "remoteConfig");
    appInstanceIdDelay_ = PlatformSettings::Number(analytics, "appInstanceIdDelaySeconds", appInstanceIdDelay_);
    writeFile_ = PlatformSettings::Bool(analytics, "writeFile", true);
    appInstanceId_ = PlatformSettings::Text(analytics, "appInstanceId", "");
    // Without a configured id, each suite object makes a new one, so the id differs from run to
    // run.
    if (appInstanceId_.empty()) appInstanceId_ = engine::Guid::NewGuid().ToString();
    initializeDelay_ = PlatformSettings::Number(remote, "initializeDelaySeconds", initializeDelay_);
    fetchDelay_ = PlatformSettings::Number(remote, "fetchDelaySeconds", fetchDelay_);
    fetchFails_ = PlatformSettings::Bool(remote, "fetchFails", false);
}

std::filesystem::path LocalAnalyticsSuite::AnalyticsFile() { return engine::Application::dataFolder() / AnalyticsFileName; }

// ---- 2. Analytics -------------------------------------------------------------------------------

void LocalAnalyticsSuite::Append(std::string_view name, const engine::JsonNode& params) {
    // Parameters that are not an object are replaced by an empty one, so every record has the same
    // shape.
    AnalyticsRecord record{UtcTimestamp(), std::string(name), params.is_object() ? params : engine::JsonNode::object()};
    std::lock_guard lock(mutex_);
    // Written under the lock so that the file and events_ keep the same order, and before the move
    // below empties the record.
    if (writeFile_) records_.AppendRecord(AnalyticsFile(), record.time, record.name, record.params);
    events_.push_back(std::move(record));
}

void LocalAnalyticsSuite::LogEvent(std::string_view name, const engine::JsonNode& params) {
    // Only the public entry checks the name; Append takes what it is given.
    if (name.empty()) {
        engine::Debug::LogWarning("Analytics stand-in: an event without a name is dropped");
        return;
    }
    Append(name, params);
}

void LocalAnalyticsSuite::SetUserProperty(std::string_view name, std::string_view value) {
    {
        // The scope ends before Append, which takes the same mutex; holding it across the call
        // would lock it twice on one thread.
        std::lock_guard lock(mutex_);
        userProperties_[std::string(name)] = std::string(value);
    }
    engine::JsonNode params = engine::JsonNode::object();
    params["name"] = std::string(name);
    params["value"] = std::string(value);
    // Each property change is also recorded as an event, so Events() contains it, while the map
    // holds just the latest value per name.
    Append("user_property", params);
}

// Shares its field with SetCrashUserId: whichever is called last decides what UserId() returns.
// The log shows the id masked.
void LocalAnalyticsSuite::SetUserId(std::string_view userId) {
    {
        std::lock_guard lock(mutex_);
        userId_ = std::string(userId);
    }
    engine::Debug::Log("Analytics stand-in: user id " + Mask(userId));
}

void LocalAnalyticsSuite::SetAnalyticsConsent(bool granted) {
    {
        std::lock_guard lock(mutex_);
        consent_ = granted;
    }
    engine::Debug::Log(std::string("Analytics stand-in: consent ") + (granted ? "granted" : "denied"));
}

void LocalAnalyticsSuite::SetSessionTimeoutDuration(std::int64_t seconds) {
    std::lock_guard lock(mutex_);
    sessionTimeout_ = seconds;
}

void LocalAnalyticsSuite::RequestAppInstanceId(std::function<void(std::string)> reply) {
    std::string id;
    CallbackThread thread;
    double delay;
    {
        std::lock_guard lock(mutex_);
        id = appInstanceId_;
        thread = callbackThread_;
        delay = appInstanceIdDelay_;
    }
    engine::Debug::Log("Analytics stand-in: app instance id " + Mask(id) + " requested");
    // The id is captured by value, so a later SetAppInstanceId does not change this reply, and the
    // reply does not need the suite to be alive.
    dispatcher_->Schedule(
        delay, thread, [reply = std::move(reply), id] { reply(id); }, "analytics stand-in app instance id");
}

// ---- 3. Remote configuration ------------------------------------------------------------------

RemoteConfigEntries LocalAnalyticsSuite::LoadRemoteValues() const {
    RemoteConfigEntries entries;
    // Order is priority: the data folder overrides the assets folder, and scripted overrides beat
    // both.
    MergeRemoteFile(engine::Application::assetsFolder() / RemoteConfigFileName, entries);
    MergeRemoteFile(engine::Application::dataFolder() / RemoteConfigFileName, entries);
    // Taken only after the files are read, so slow disk access does not block other callers.
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : remoteOverrides_) {
        bool replaced = false;
        for (auto& entry : entries) {
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) entries.emplace_back(key, value);
    }
    return entries;
}

void LocalAnalyticsSuite::InitializeRemoteConfig(std::int64_t minimumFetchIntervalSeconds,
                                                 std::function<void()> initialized) {
    CallbackThread thread;
    double delay;
    {
        std::lock_guard lock(mutex_);
        // Kept for MinimumFetchIntervalSeconds to report; FetchRemoteConfig does not consult it.
        minimumFetchInterval_ = minimumFetchIntervalSeconds;
        thread = remoteThread_;
        delay = initializeDelay_;
    }
    engine::Debug::Log("Remote config stand-in: initialising (minimum fetch interval " +
                       std::to_string(minimumFetchIntervalSeconds) + " s)");
    dispatcher_->Schedule(delay, thread, std::move(initialized), "remote config stand-in initialisation");
}

void LocalAnalyticsSuite::FetchRemoteConfig(std::function<void(bool succeeded)> done) {
    CallbackThread thread;
    double delay;
    {
        std::lock_guard lock(mutex_);
        // Counted when the fetch starts, so failed fetches are included.
        ++fetchCount_;
        thread = remoteThread_;
        delay = fetchDelay_;
    }
    // The answer is decided when the fetch completes, so a test may change the files or the
    // failure switch while the fetch is under way, as the network would.
    dispatcher_->Schedule(
        delay, thread,
        [weak = weak_from_this(), done = std::move(done)] {
            // The weak pointer lets the suite be destroyed during a fetch; done is then not called
            // at all. It also means the suite must be owned by a shared_ptr, or the lock fails
            // every time.
            auto self = weak.lock();
            if (!self) return;
            self->CompleteFetch(done);
        },
        "remote config stand-in fetch");
}

void LocalAnalyticsSuite::CompleteFetch(const std::function<void(bool)>& done) {
    bool fails;
    {
        std::lock_guard lock(mutex_);
        // Copied so the lock is free when done runs, since the callback may well call back into
        // the suite.
        fails = fetchFails_;
    }
    if (fails) {
        engine::Debug::Log("Remote config stand-in: fetch failed (as configured)");
        // A failed fetch leaves the values activated earlier in place.
        done(false);
        return;
    }
    // Called without the lock, because LoadRemoteValues takes it itself.
    RemoteConfigEntries values = LoadRemoteValues();
    // Taken before the move, after which the size is no longer reliable.
    const std::size_t count = values.size();
    {
        std::lock_guard lock(mutex_);
        // The whole set is replaced, so a key that vanished from every source vanishes here too.
        // This happens before done(true), so the callback already sees the new values.
        activated_ = std::move(values);
    }
    engine::Debug::Log("Remote config stand-in: fetched " + std::to_string(count) + " values");
    done(true);
}

// Returns a snapshot; a fetch completing later does not change the caller's copy.
RemoteConfigEntries LocalAnalyticsSuite::ActivatedRemoteConfig() const {
    std::lock_guard lock(mutex_);
    return activated_;
}

// ---- 4. Crash reporting -------------------------------------------------------------------------

void LocalAnalyticsSuite::SetCustomKey(std::string_view key, const engine::JsonNode& value) {
    {
        std::lock_guard lock(mutex_);
        auto [entry, added] = customKeys_.insert_or_assign(std::string(key), value);
        // added is true only for a new key, so the order records first use: setting a, b, then a
        // again gives a, b with the newer value for a.
        if (added) customKeyOrder_.push_back(entry->first);
    }
    engine::Debug::Log("Crash reporting stand-in: key " + std::string(key) + " = " + engine::Json::Dump(value));
}

void LocalAnalyticsSuite::LogCrashMessage(std::string_view message) {
    {
        std::lock_guard lock(mutex_);
        crashMessages_.emplace_back(message);
    }
    engine::Debug::Log("Crash reporting stand-in: message " + std::string(message));
}

// Overwrites the same id that SetUserId sets.
void LocalAnalyticsSuite::SetCrashUserId(std::string_view userId) {
    {
        std::lock_guard lock(mutex_);
        userId_ = std::string(userId);
    }
    engine::Debug::Log("Crash reporting stand-in: user id " + Mask(userId));
}

// Kept in memory and logged only; RecordCrash also writes to disk.
void LocalAnalyticsSuite::RecordHandledException(std::string_view description) {
    {
        std::lock_guard lock(mutex_);
        handledExceptions_.emplace_back(description);
    }
    engine::Debug::Log("Crash reporting stand-in: handled exception " + std::string(description));
}

void LocalAnalyticsSuite::RecordCrash(std::string_view thread, std::string_view description) {
    {
        std::lock_guard lock(mutex_);
        crashes_.emplace_back(description);
    }
    engine::JsonNode params = engine::JsonNode::object();
    params["thread"] = std::string(thread);
    params["exception"] = std::string(description);
    // writeFile_ is not consulted here: it governs the analytics file alone.
    records_.AppendRecord(engine::Application::dataFolder() / CrashFileName, UtcTimestamp(),
                          "crash", params);
    engine::Debug::LogError("Crash reporting stand-in: FATAL EXCEPTION in thread " + std::string(thread) + ": " +
                            std::string(description));
}

// The map behind CustomKeys() is sorted by key, so the order of first use is kept separately.
std::vector<std::string> LocalAnalyticsSuite::CustomKeyOrder() const {
    std::lock_guard lock(mutex_);
    return customKeyOrder_;
}

std::vector<std::string> LocalAnalyticsSuite::Crashes() const {
    std::lock_guard lock(mutex_);
    return crashes_;
}

void LocalAnalyticsSuite::SetCrashCollectionEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        collectionEnabled_ = enabled;
    }
    engine::Debug::Log(std::string("Crash reporting stand-in: collection ") + (enabled ? "enabled" : "disabled"));
}

// ---- 5. Scripting and records -----------------------------------------------------------------

void LocalAnalyticsSuite::SetCallbackThread(CallbackThread thread) {
    // One call moves both the analytics and the remote configuration replies, which the settings
    // can set apart. Replies already scheduled keep their thread.
    std::lock_guard lock(mutex_);
    callbackThread_ = thread;
    remoteThread_ = thread;
}

void LocalAnalyticsSuite::SetInitializeDelay(double seconds) {
    std::lock_guard lock(mutex_);
    initializeDelay_ = seconds;
}

// A fetch under way keeps the delay it started with.
void LocalAnalyticsSuite::SetFetchDelay(double seconds) {
    std::lock_guard lock(mutex_);
    fetchDelay_ = seconds;
}

// Unlike the delay, this also affects a fetch under way, because CompleteFetch reads it at the
// end.
void LocalAnalyticsSuite::SetFetchFails(bool fails) {
    std::lock_guard lock(mutex_);
    fetchFails_ = fails;
}

// Takes effect with the next successful fetch; values already activated stay as they are until
// then.
void LocalAnalyticsSuite::SetRemoteValue(std::string key, std::string value) {
    std::lock_guard lock(mutex_);
    remoteOverrides_[std::move(key)] = std::move(value);
}

// Likewise, cleared overrides remain visible in the activated values until a fetch succeeds again.
void LocalAnalyticsSuite::ClearRemoteValueOverrides() {
    std::lock_guard lock(mutex_);
    remoteOverrides_.clear();
}

void LocalAnalyticsSuite::SetAppInstanceId(std::string id) {
    std::lock_guard lock(mutex_);
    appInstanceId_ = std::move(id);
}

// Copies the whole list, so a test can go through it while other threads keep logging.
std::vector<AnalyticsRecord> LocalAnalyticsSuite::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::map<std::string, std::string> LocalAnalyticsSuite::UserProperties() const {
    std::lock_guard lock(mutex_);
    return userProperties_;
}

std::string LocalAnalyticsSuite::UserId() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

// The optional can be empty, which tells consent never set from consent denied.
std::optional<bool> LocalAnalyticsSuite::AnalyticsConsent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

std::optional<std::int64_t> LocalAnalyticsSuite::SessionTimeoutSeconds() const {
    std::lock_guard lock(mutex_);
    return sessionTimeout_;
}

std::map<std::string, engine::JsonNode> LocalAnalyticsSuite::CustomKeys() const {
    std::lock_guard lock(mutex_);
    return customKeys_;
}

std::vector<std::string> LocalAnalyticsSuite::CrashMessages() const {
    std::lock_guard lock(mutex_);
    return crashMessages_;
}

std::vector<std::string> LocalAnalyticsSuite::HandledExceptions() const {
    std::lock_guard lock(mutex_);
    return handledExceptions_;
}

std::optional<bool> LocalAnalyticsSuite::CrashCollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collectionEnabled_;
}

std::optional<std::int64_t> LocalAnalyticsSuite::MinimumFetchIntervalSeconds() const {
    std::lock_guard lock(mutex_);
    return minimumFetchInterval_;
}

int LocalAnalyticsSuite::fetchCount() const {
    std::lock_guard lock(mutex_);
    return fetchCount_;
}

}  // namespace platform
