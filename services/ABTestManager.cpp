/*
 * Copies remote parameters into fields that other code reads. Both components follow the same
 * path: OnStart reads at once if the configuration is ready and otherwise waits for the fetched
 * event, and a key that is missing is read again a second later. ABTestManager has a fixed set of
 * keys, one field each, while RemoteParameterManager works through a list of entries that callers
 * look up by ID. The retries end once the key is found or the owning component is gone.
 */
#include "services/ABTestManager.h"

#include "engine/log/Debug.h"
#include "engine/types/Fields.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
#include "services/RemoteConfigManager.h"

ENGINE_REGISTER(TavikRemoteConfig::ABTestManager, engine::Component);
ENGINE_REGISTER(TavikRemoteConfig::RemoteParameterManager, engine::Component);

namespace TavikRemoteConfig {

using Tavik::Core::CInvoker;

namespace {

constexpr float kRetrySeconds = 1.0f;

// One reader: reads `key` into `field` and, while the key is missing, again 1 s later as long
// as `owner` lives.
template <class T, class Owner>
void ReadWithRetry(engine::Ref<Owner> owner, const char* key, T& field, T defaultValue) {
    // Must come before field is touched: field is held by reference and may belong to the owner
    // that has just gone.
    if (!owner) return;
    auto [found, value] = RemoteConfigManager::GetParameter(key, defaultValue);
    field = value;
    if (!found) {
        // The lambda keeps the key as a bare pointer, so keys must outlive the delay, as string
        // literals do. The original default is passed on, not the field's present value.
        CInvoker::InvokeDelayed([owner, key, &field, defaultValue] { ReadWithRetry(owner, key, field, defaultValue); },
                                kRetrySeconds);
    }
}

}  // namespace

// ---- ABTestManager ------------------------------------------------------------------------------

void ABTestManager::OnStart() {
    // The event alone would not do: the configuration may have been fetched before this component
    // started.
    if (RemoteConfigManager::IsRemoteConfigReady()) {
        ReadParameters();
    } else {
        fetched_ = RemoteConfigManager::onRemoteConfigFetched.Add(this, [this] { ReadParameters(); });
    }
}

// The handler captures a bare this, so it must not stay subscribed beyond the component's life.
void ABTestManager::OnDestroyed() { RemoteConfigManager::onRemoteConfigFetched.Remove(fetched_); }

// Each reader has its own retry, so one missing key does not hold up the others.
void ABTestManager::ReadParameters() {
    ReadEasyMode();
    ReadReviveLevel();
    ReadSpeed();
    ReadSize();
    ReadEarnings();
}

void ABTestManager::ReadEasyMode() { ReadWithRetry(engine::Ref<ABTestManager>(this), "USE_EASY_MODE", USE_EASY_MODE, false); }
void ABTestManager::ReadReviveLevel() {
    ReadWithRetry(engine::Ref<ABTestManager>(this), "MIN_RV_REVIVE_LEVEL", firstReviveLevel, std::int32_t{1});
}
void ABTestManager::ReadSpeed() {
    // The type is deduced from both the field and the default, so they must match exactly; 1.0 in
    // place of 1.0f would not compile. Keys are looked up as spelled here, so correcting the
    // spelling would ask for a different parameter.
    ReadWithRetry(engine::Ref<ABTestManager>(this), "UPGRADE_SPEED_MULTIPLER", speedMultipler, 1.0f);
}
void ABTestManager::ReadSize() { ReadWithRetry(engine::Ref<ABTestManager>(this), "UPGRADE_SIZE_MULTIPLER", sizeMultipler, 1.0f); }
void ABTestManager::ReadEarnings() {
    ReadWithRetry(engine::Ref<ABTestManager>(this), "UPGRADE_EARNINGS_MULTIPLER", earningsMultipler, 1.0f);
}

// Repeats the defaults that the readers pass, so a change to one belongs in both places.
void ABTestManager::ResetToDefaults() {
    USE_EASY_MODE = false;
    firstReviveLevel = 1;
    speedMultipler = 1.0f;
    sizeMultipler = 1.0f;
    earningsMultipler = 1.0f;
}

// ---- RemoteParameterManager ---------------------------------------------------------------------

void RemoteParamterConfig::Fields(engine::FieldVisitor& v) {
    v("id", id);
    v("firebaseId", firebaseId);
    // The enum goes through an integer that is copied out before the visit and back after it, so
    // the same code works whether the visitor reads or writes.
    std::int32_t type = static_cast<std::int32_t>(configType);
    v("configType", type);
    configType = static_cast<ConfigType>(type);
    v("stringValue", stringValue);
    v("floatValue", floatValue);
    v("intValue", intValue);
    v("boolValue", boolValue);
}

// configType selects which of the four value fields is used. Its present value goes in as the
// default, so the entry's preset serves as the fallback for a missing key.
void RemoteParamterConfig::FetchValue() {
    bool found = false;
    switch (configType) {
        case ConfigType::STRING: std::tie(found, stringValue) = RemoteConfigManager::GetParameter(firebaseId, stringValue); break;
        case ConfigType::FLOAT: std::tie(found, floatValue) = RemoteConfigManager::GetParameter(firebaseId, floatValue); break;
        case ConfigType::BOOL: std::tie(found, boolValue) = RemoteConfigManager::GetParameter(firebaseId, boolValue); break;
        case ConfigType::INT: std::tie(found, intValue) = RemoteConfigManager::GetParameter(firebaseId, intValue); break;
    }
    if (found) return;
    // The entry lives in the manager's list: the retry finds it again by position, and only
    // while that manager exists.
    RemoteParameterManager* manager = RemoteParameterManager::instance.Get();
    if (!manager) return;
    // The third entry gives index 2. A position stays usable if the vector moves its elements,
    // where a pointer to the entry would dangle.
    const std::size_t index = static_cast<std::size_t>(this - manager->remoteParameters.data());
    if (index >= manager->remoteParameters.size()) return;
    engine::Ref<RemoteParameterManager> owner(manager);
    CInvoker::InvokeDelayed(
        [owner, index] {
            // Checked again because the list may have become shorter during the wait.
            if (owner && index < owner->remoteParameters.size()) owner->remoteParameters[index].FetchValue();
        },
        kRetrySeconds);
}

// Set ahead of any fetch, since FetchValue finds the list through instance and schedules no retry
// without it.
void RemoteParameterManager::OnCreate() { instance = engine::Ref<RemoteParameterManager>(this); }

void RemoteParameterManager::Fields(engine::FieldVisitor& v) { v("remoteParameters", remoteParameters); }

void RemoteParameterManager::OnStart() {
    if (RemoteConfigManager::IsRemoteConfigReady()) {
        FetchAll();
    } else {
        fetched_ = RemoteConfigManager::onRemoteConfigFetched.Add(this, [this] { FetchAll(); });
    }
}

void RemoteParameterManager::OnDestroyed() { RemoteConfigManager::onRemoteConfigFetched.Remove(fetched_); }

void RemoteParameterManager::FetchAll() {
    // Iterates by reference: FetchValue writes into the entry and derives its position from its
    // own address.
    for (auto& entry : remoteParameters) entry.FetchValue();
}

// With duplicate IDs the first entry wins, and an unknown ID is logged and gives null, which
// callers must check. The pointer leads into the vector, so it should not be kept across changes
// to the list.
RemoteParamterConfig* RemoteParameterManager::GetConfig(const std::string& ID) {
    for (auto& entry : remoteParameters) {
        if (entry.id == ID) return &entry;
    }
    engine::Debug::LogError("Could not find a remote parameter with ID: " + ID);
    return nullptr;
}

}  // namespace TavikRemoteConfig
