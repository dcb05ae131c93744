#pragma once
// Small helpers of the SDK that do nothing on this platform or that nothing in this build
// calls; they keep the SDK's surface whole.
//
// Sections:
//   1. Store review and store page (nothing to do on this platform)
//   2. AndroidUtils: Java maps and bundles from a dictionary, system properties, storefront
//   3. Utils::Log: the engine's log by level
//   4. LBExtension::StringExtensions: splitting text

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/scene/Component.h"
#include "engine/text/Format.h"

namespace Vandrel::Lumbra {

// ---- 1. Store review and store page -------------------------------------------------------------

class IOSReviewController {
public:
    static void RequestReview() { _RequestReview(); }
    static void _RequestReview() {}
};

class StoreNativeView : public engine::Component {
public:
    static void ShowAppInStore(const std::string& appId) { _ShowAppInStore(appId, false); }
    static void _ShowAppInStore(const std::string& /*appId*/, bool /*landscape*/) {}
};

class CrossPromoEmbeddedSquareService {
public:
    CrossPromoEmbeddedSquareService() = default;
};

// ---- 2. AndroidUtils ------------------------------------------------------------------------------

enum class Storefront { GooglePlayStore };

class AndroidUtils {
public:
    using Value = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string>;
    using Dictionary = std::map<std::string, Value>;

    // A java.util.HashMap filled through "put", each value in its Java box.
    static engine::JavaObject CreateJavaMapFromDictionary(const Dictionary& values);
    // An android.os.Bundle filled with the put call of each value's type.
    static engine::JavaObject CreateAndroidBundleFromDictionary(const Dictionary& values);
    // The native utility's "GetAndroidSystemProperty".
    static std::string GetProp(const std::string& name);
    static Storefront GetCurrentStorefront() { return Storefront::GooglePlayStore; }
};

}  // namespace Vandrel::Lumbra

// ---- 3. Utils::Log --------------------------------------------------------------------------------

namespace Vandrel::Lumbra::Utils {

struct Log {
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    template <class... A>
    static void InfoFormat(std::string_view format, const A&... args) {
        Info(engine::Format(format, args...));
    }
    template <class... A>
    static void WarningFormat(std::string_view format, const A&... args) {
        Warning(engine::Format(format, args...));
    }
    template <class... A>
    static void ErrorFormat(std::string_view format, const A&... args) {
        Error(engine::Format(format, args...));
    }
};

}  // namespace Vandrel::Lumbra::Utils

// ---- 4. LBExtension::StringExtensions ------------------------------------------------------------

namespace Vandrel::Lumbra::LBExtension {

struct StringExtensions {
    // Split at the separator, dropping empty pieces.
    static std::vector<std::string> SplitWithoutEmpty(std::string_view text, char separator);
    static std::vector<std::string> Split(std::string_view text, std::string_view separator);
    static std::vector<std::string> Split(std::string_view text, char separator);
};

}  // namespace Vandrel::Lumbra::LBExtension
