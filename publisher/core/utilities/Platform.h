#pragma once
// Platform: the build's target platform, stored as an integer in the packaged text resource
// "Core/BuildDefines/platformInfo".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Mirelo {

class Platform {
public:
    static constexpr std::string_view ResourcePath = "Core/BuildDefines/platformInfo";

    // Reads a packaged text resource by name; none when it is missing.
    using ResourceReader = std::function<std::optional<std::string>(std::string_view)>;
    // Where the resource comes from; the packaged folder of the application by default.
    static void SetResourceReader(ResourceReader reader);

    // The stored integer, read once (-1 when the resource is missing or not a number).
    static int Current();
    // Reads the resource again.
    static void Reload();
    // "Android", "iOS", ... or "Unknown" for a number outside the list.
    static std::string CurrentPlatformName();
    static std::string PlatformName(int platform);
};

}  // namespace Mirelo
