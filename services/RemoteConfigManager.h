#pragma once
// RemoteConfigManager: the game's one reader of remote values. It tracks whether the remote
// configuration service is ready, tells waiting readers once it is (onRemoteConfigFetched,
// raised again whenever the service reports a successful initialisation again; the values of
// the fetch that follows may come later, which the readers' retry covers), and returns typed
// values as (found, value): found when the fetched map holds the key, the caller's default
// when it does not or its text does not parse. Numbers are read in the invariant culture
// ("1.5" everywhere).
//
// The retry pattern of the game's readers: a reader stores what comes back (the default on a
// miss) and, while the key is missing, reads again 1 s later (real time).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Event.h"

namespace TavikRemoteConfig {

class RemoteConfigManager {
public:
    static inline bool isFirebaseRemoteConfigReady = false;
    static inline engine::Event<> onRemoteConfigFetched;

    static void Init();
    static void RemoteConfigFetched();
    static bool IsRemoteConfigReady();
    static void RemoveFetchedCallback();

    static std::pair<bool, std::string> GetRemoteParameter(const std::string& key);
    static std::pair<bool, std::string> GetParameter(const std::string& key, const std::string& defaultValue);
    static std::pair<bool, std::string> GetParameter(const std::string& key, const char* defaultValue) {
        return GetParameter(key, std::string(defaultValue));
    }
    static std::pair<bool, float> GetParameter(const std::string& key, float defaultValue);
    static std::pair<bool, std::int32_t> GetParameter(const std::string& key, std::int32_t defaultValue);
    static std::pair<bool, bool> GetParameter(const std::string& key, bool defaultValue);

    // The text forms the typed reads accept.
    static bool ParseBool(std::string_view text, bool& value);
    static bool ParseFloat(std::string_view text, float& value);
    static bool ParseInt(std::string_view text, std::int32_t& value);

    // Back to not ready, unsubscribed (a new run in the same process, tests). Readers that
    // subscribed to onRemoteConfigFetched stay subscribed.
    static void ResetForNewRun();

private:
    // The remote text when ready and present; no copy of it.
    static const std::string* Lookup(const std::string& key);
};

}  // namespace TavikRemoteConfig
