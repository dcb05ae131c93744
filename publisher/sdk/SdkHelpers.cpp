/*
 * Turns typed dictionaries into Java maps and bundles, reads system properties through a Java
 * utility, forwards log lines to the engine and splits text. Both Java builders go through
 * ForEachValue, which unwraps each variant so that the call into Java sees the concrete type. The
 * other splitting functions rest on the string_view version of Split, which holds the loop.
 */
#include "publisher/sdk/SdkHelpers.h"

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "publisher/sdk/DeviceRegionMechanism.h"

ENGINE_REGISTER(Vandrel::Lumbra::StoreNativeView, engine::Component);

namespace Vandrel::Lumbra {

namespace {

// Calls put once per entry, so put must accept each alternative of the variant. The key is
// captured under a name of its own because not every language standard lets a lambda capture a
// structured binding.
template <class Put>
void ForEachValue(const AndroidUtils::Dictionary& values, Put put) {
    for (const auto& [key, value] : values) std::visit([&, &key = key](const auto& v) { put(key, v); }, value);
}

}  // namespace

engine::JavaObject AndroidUtils::CreateJavaMapFromDictionary(const Dictionary& values) {
    auto map = engine::JavaObject::New("java.util.HashMap");
    ForEachValue(values, [&](const std::string& key, const auto& value) { map.Call("put", key, value); });
    return map;
}

engine::JavaObject AndroidUtils::CreateAndroidBundleFromDictionary(const Dictionary& values) {
    auto bundle = engine::JavaObject::New("android.os.Bundle");
    ForEachValue(values, [&](const std::string& key, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // Only the branch for T is compiled. A type added to Value without a branch here would be
        // left out of the bundle silently.
        if constexpr (std::is_same_v<T, bool>) bundle.Call("putBoolean", key, value);
        if constexpr (std::is_same_v<T, std::int32_t>) bundle.Call("putInt", key, value);
        if constexpr (std::is_same_v<T, std::int64_t>) bundle.Call("putLong", key, value);
        if constexpr (std::is_same_v<T, float>) bundle.Call("putFloat", key, value);
        if constexpr (std::is_same_v<T, double>) bundle.Call("putDouble", key, value);
        if constexpr (std::is_same_v<T, std::string>) bundle.Call("putString", key, value);
    });
    return bundle;
}

std::string AndroidUtils::GetProp(const std::string& name) {
    engine::JavaClass utils(DeviceRegionMechanism::NativeUtilsClass);
    return utils.GetStatic<engine::JavaObject>("instance").Call<std::string>("GetAndroidSystemProperty", name);
}

}  // namespace Vandrel::Lumbra

namespace Vandrel::Lumbra::Utils {

void Log::Info(const std::string& message) { engine::Debug::Log(message); }
void Log::Warning(const std::string& message) { engine::Debug::LogWarning(message); }
void Log::Error(const std::string& message) { engine::Debug::LogError(message); }

}  // namespace Vandrel::Lumbra::Utils

namespace Vandrel::Lumbra::LBExtension {

std::vector<std::string> StringExtensions::Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    // With an empty separator, find would return the same position forever, so the text comes back
    // whole.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The rest is added even when empty: "a;;b" gives "a", "", "b", and an empty text gives one
    // empty piece.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::vector<std::string> StringExtensions::Split(std::string_view text, char separator) {
    // A lone char has no terminator, so the view needs the explicit length 1.
    return Split(text, std::string_view(&separator, 1));
}

std::vector<std::string> StringExtensions::SplitWithoutEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    for (std::string& piece : Split(text, separator)) {
        if (!piece.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace Vandrel::Lumbra::LBExtension
