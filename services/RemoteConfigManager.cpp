/*
 * Reads remote values as text from the registered configuration service and turns them into typed
 * results with a default. Init() either finds the service initialised and announces it at once, or
 * subscribes to its success event; both paths end in RemoteConfigFetched(). The typed reads go
 * through Lookup(), which answers only when the local ready flag and the service's own state
 * agree. The remembered service and its token exist so that the callback can be taken off again.
 */
#include "services/RemoteConfigManager.h"

#include <cctype>

#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/core/services/Core.h"

namespace TavikRemoteConfig {

namespace {

// Asked for afresh on each use and may be null, so callers test the result.
Mirelo::IFirebaseRemoteConfigService* Service() { return Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>(); }

// The service the fetched callback was added to, and its token.
Mirelo::IFirebaseRemoteConfigService* subscribedService = nullptr;
engine::Subscription fetchedSubscription;

// Returns a view into the caller's characters, not a copy; text made only of spaces becomes empty.
// The casts matter because std::isspace is undefined for negative char values.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

void RemoteConfigManager::Init() {
    auto* service = Service();
    // Without a service nothing is subscribed, so readiness is not announced until Init() is
    // called again with one present.
    if (!service) return;
    if (service->IsRemoteConfigInitialized()) {
        RemoteConfigFetched();
        return;
    }
    // Drops the callback of an earlier Init(), so that one success event does not raise
    // onRemoteConfigFetched twice.
    RemoveFetchedCallback();
    subscribedService = service;
    fetchedSubscription = service->FirebaseRemoteConfigInitializedSuccessful().Add([] { RemoteConfigFetched(); });
}

void RemoteConfigManager::RemoteConfigFetched() {
    // Set before the event is raised: a listener that reads a parameter inside its handler would
    // otherwise be turned away by Lookup().
    isFirebaseRemoteConfigReady = true;
    onRemoteConfigFetched.Invoke();
}

bool RemoteConfigManager::IsRemoteConfigReady() {
    if (!isFirebaseRemoteConfigReady) return false;
    auto* service = Service();
    return service && service->IsRemoteConfigInitialized();
}

void RemoteConfigManager::RemoveFetchedCallback() {
    // The remembered pointer is used only while the same service is still registered. If it was
    // replaced or removed, the pointer may no longer be valid, so it is just forgotten.
    if (subscribedService && Service() == subscribedService) {
        subscribedService->FirebaseRemoteConfigInitializedSuccessful().Remove(fetchedSubscription);
    }
    subscribedService = nullptr;
    fetchedSubscription = {};
}

void RemoteConfigManager::ResetForNewRun() {
    RemoveFetchedCallback();
    isFirebaseRemoteConfigReady = false;
}

// The pointer leads into the service's own map, so use or copy the text right away and do not keep
// it. Null covers three cases: not ready, no initialised service, and no such key.
const std::string* RemoteConfigManager::Lookup(const std::string& key) {
    // One service look-up per read: the per-frame checks of the ad policy read several keys.
    if (!isFirebaseRemoteConfigReady) return nullptr;
    auto* service = Service();
    if (!service || !service->IsRemoteConfigInitialized()) return nullptr;
    const auto& values = service->RemoteConfig();
    auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

std::pair<bool, std::string> RemoteConfigManager::GetRemoteParameter(const std::string& key) {
    const std::string* text = Lookup(key);
    return text ? std::pair<bool, std::string>{true, *text} : std::pair<bool, std::string>{false, std::string()};
}

std::pair<bool, std::string> RemoteConfigManager::GetParameter(const std::string& key, const std::string& defaultValue) {
    const std::string* text = Lookup(key);
    if (!text) return {false, defaultValue};
    // A key that is present but empty counts as found and yields the default, whereas
    // GetRemoteParameter() returns the empty text itself.
    return {true, text->empty() ? defaultValue : *text};
}

// Surrounding spaces and letter case are ignored, so " TRUE " is accepted, while "1" and "yes" are
// refused. On refusal `value` is left untouched.
bool RemoteConfigManager::ParseBool(std::string_view text, bool& value) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "true")) {
        value = true;
        return true;
    }
    if (EqualsIgnoreCase(text, "false")) {
        value = false;
        return true;
    }
    return false;
}

bool RemoteConfigManager::ParseFloat(std::string_view text, float& value) {
    auto parsed = engine::ParseFloat(Trim(text), engine::Culture::Invariant());
    if (!parsed) return false;
    value = parsed.value();
    return true;
}

bool RemoteConfigManager::ParseInt(std::string_view text, std::int32_t& value) {
    auto parsed = engine::ParseInt(Trim(text), engine::Culture::Invariant());
    if (!parsed) return false;
    value = parsed.value();
    return true;
}

std::pair<bool, float> RemoteConfigManager::GetParameter(const std::string& key, float defaultValue) {
    const std::string* text = Lookup(key);
    if (!text) return {false, defaultValue};
    float value = defaultValue;
    // Text that does not parse still counts as found: "abc" with a default of 2.5 gives (true,
    // 2.5). A reader that retries on a miss therefore stops here. The integer and bool reads
    // behave the same way.
    if (!ParseFloat(*text, value)) value = defaultValue;
    return {true, value};
}

std::pair<bool, std::int32_t> RemoteConfigManager::GetParameter(const std::string& key, std::int32_t defaultValue) {
    const std::string* text = Lookup(key);
    if (!text) return {false, defaultValue};
    std::int32_t value = defaultValue;
    if (!ParseInt(*text, value)) value = defaultValue;
    return {true, value};
}

std::pair<bool, bool> RemoteConfigManager::GetParameter(const std::string& key, bool defaultValue) {
    const std::string* text = Lookup(key);
    if (!text) return {false, defaultValue};
    bool value = defaultValue;
    if (!ParseBool(*text, value)) value = defaultValue;
    return {true, value};
}

}  // namespace TavikRemoteConfig
