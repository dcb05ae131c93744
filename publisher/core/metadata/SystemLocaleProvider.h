#pragma once
// SystemLocaleProvider: the device's culture (language and country) and region, read once from
// the platform's default locale when the program starts.
//
// Sections:
//   1. CultureInfo and RegionInfo: the small culture and region model the program reads
//   2. SystemLocaleProvider
//
// A culture or region exists when its codes are known ISO codes (ISO 639 languages, ISO 3166
// countries); the tables are built in, so the answer is the same on every machine. Reading the
// locale and replacing the values may happen on any thread.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Mirelo {

// ---- 1. CultureInfo and RegionInfo -------------------------------------------------------------

struct CultureInfo {
    std::string Name;                     // "de-DE", "de", or "" for the invariant culture
    std::string TwoLetterISOLanguageName;  // "de"; "iv" for the invariant culture

    static CultureInfo InvariantCulture() { return CultureInfo{"", "iv"}; }
    // The culture of a name "language" or "language-COUNTRY" (any letter case; "_" works as
    // "-"); an error when the language or the country is not a known code.
    static engine::Result<CultureInfo> Create(std::string_view name);
    // The culture the runtime runs under (the engine's current culture).
    static CultureInfo CurrentCulture();

    bool operator==(const CultureInfo&) const = default;
};

struct RegionInfo {
    std::string Name;                   // "DE"
    std::string TwoLetterISORegionName;  // "DE"

    // The region of a two-letter country code (any letter case); an error when it is unknown.
    static engine::Result<RegionInfo> Create(std::string_view countryCode);
    // The region the runtime reports as current: the country of the current culture, else US.
    static RegionInfo CurrentRegion();

    bool operator==(const RegionInfo&) const = default;
};

// ---- 2. SystemLocaleProvider -------------------------------------------------------------------

class SystemLocaleProvider {
public:
    static constexpr const char* LocaleClassName = "java.util.Locale";

    // Before Initialize: the invariant culture and the current region.
    static CultureInfo GetCultureInfo();
    static void SetCultureInfo(CultureInfo culture);
    static RegionInfo GetRegionInfo();
    static void SetRegionInfo(RegionInfo region);

    // Reads the platform's default locale. The host calls it once at program start, before the
    // first scene loads; calling it again reads the locale again.
    static void Initialize();
};

}  // namespace Mirelo
