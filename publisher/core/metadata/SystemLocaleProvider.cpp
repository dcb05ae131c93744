/*
 * Checks language and country codes against built-in tables and keeps the device's culture and
 * region for the rest of the program. Initialize asks the Java locale for its codes, passes them
 * through the two Create functions and stores the results, which the getters read back. Both
 * values sit in one state object behind one mutex; either may be unset, and its getter then
 * supplies a fallback. Create reports an unknown code as an error result and leaves the choice of
 * a substitute to its caller.
 */
#include "publisher/core/metadata/SystemLocaleProvider.h"

#include <mutex>

#include "engine/device/JavaBridge.h"
#include "engine/text/Culture.h"
#include "publisher/core/logging/Log.h"

namespace Mirelo {

namespace {

// ISO 639-1 language codes, plus the three-letter codes the platform reports for languages
// that have no two-letter one.
constexpr std::string_view kLanguages =
    " aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr cs cu cv cy da de dv dz ee el"
    " en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv ha he hi ho hr ht hu hy hz ia id ie ig ii ik io is it iu"
    " ja jv ka kg ki kj kk kl km kn ko kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms mt my na"
    " nb nd ne ng nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc sd se sg si sk sl sm sn so"
    " sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw ty ug uk ur uz ve vi vo wa wo xh yi yo za zh zu"
    " fil haw yue ckb ast chr ceb gsw ksh nds sah smn ";

// ISO 3166-1 alpha-2 country codes.
constexpr std::string_view kCountries =
    " AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ"
    " CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO"
    " FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE"
    " JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO"
    " MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW"
    " PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM"
    " TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS XK YE YT ZA ZM ZW ";

bool InTable(std::string_view table, std::string_view code) {
    // Codes are searched with a space on both sides, so "e" is not found inside "de". A code that
    // itself contains a space is refused first, since "de dv" would match two neighbours in the
    // table.
    if (code.empty() || code.find(' ') != std::string_view::npos) return false;
    std::string needle = " ";
    needle += code;
    needle += " ";
    return table.find(needle) != std::string_view::npos;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // Changes ASCII letters alone and ignores the C library's locale, so "I" becomes "i" under a
    // Turkish setting too.
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

// The platform still reports a few languages by their withdrawn codes.
std::string ModernLanguageCode(std::string language) {
    // Expects lower case. The three old codes are absent from kLanguages, so without this step
    // Create would refuse them as unknown.
    if (language == "iw") return "he";
    if (language == "in") return "id";
    if (language == "ji") return "yi";
    return language;
}

struct LocaleState {
    std::mutex mutex;
    std::optional<CultureInfo> culture;
    std::optional<RegionInfo> region;
};

LocaleState& State() {
    static LocaleState state;
    return state;
}

}  // namespace

// ---- CultureInfo and RegionInfo ------------------------------------------------------------------

engine::Result<CultureInfo> CultureInfo::Create(std::string_view name) {
    // An empty name means the invariant culture and is not an error.
    if (name.empty()) return InvariantCulture();
    std::string text(name);
    for (char& c : text) c = c == '_' ? '-' : c;
    const auto hyphen = text.find('-');
    // For "iw_IL" the separator has become a hyphen, "iw" turns into "he", and the result is named
    // "he-IL" with the language "he". Without a hyphen, substr takes the whole text as the
    // language.
    const std::string language = ModernLanguageCode(Lower(text.substr(0, hyphen)));
    if (!InTable(kLanguages, language)) {
        return engine::Result<CultureInfo>::Fail("Culture is not supported: '" + std::string(name) + "'.");
    }
    if (hyphen == std::string::npos) return CultureInfo{language, language};
    // Everything after the first hyphen counts as one country code: "de-" gives an empty one and
    // "zh-Hant-TW" gives "HANT-TW", and both are refused.
    const std::string country = Upper(text.substr(hyphen + 1));
    // The country part may also be a UN area code ("419" for Latin America).
    const bool areaCode = country.size() == 3 && country.find_first_not_of("0123456789") == std::string::npos;
    if (!InTable(kCountries, country) && !areaCode) {
        return engine::Result<CultureInfo>::Fail("Culture is not supported: '" + std::string(name) + "'.");
    }
    return CultureInfo{language + "-" + country, language};
}

CultureInfo CultureInfo::CurrentCulture() {
    auto culture = Create(engine::Culture::Current().name);
    return culture ? culture.value() : InvariantCulture();
}

engine::Result<RegionInfo> RegionInfo::Create(std::string_view countryCode) {
    const std::string country = Upper(countryCode);
    // Area codes do not pass here: "es-419" is a valid culture, yet "419" is no region.
    if (!InTable(kCountries, country)) {
        return engine::Result<RegionInfo>::Fail("The region name '" + std::string(countryCode) + "' is not supported.");
    }
    return RegionInfo{country, country};
}

RegionInfo RegionInfo::CurrentRegion() {
    const std::string& name = engine::Culture::Current().name;
    if (const auto hyphen = name.find('-'); hyphen != std::string::npos) {
        // A culture with no country part, or with one that is no region, such as "419", falls
        // through to US.
        if (auto region = Create(name.substr(hyphen + 1))) return region.value();
    }
    return RegionInfo{"US", "US"};
}

// ---- SystemLocaleProvider ------------------------------------------------------------------------

CultureInfo SystemLocaleProvider::GetCultureInfo() {
    std::lock_guard lock(State().mutex);
    return State().culture.value_or(CultureInfo::InvariantCulture());
}

void SystemLocaleProvider::SetCultureInfo(CultureInfo culture) {
    std::lock_guard lock(State().mutex);
    State().culture = std::move(culture);
}

RegionInfo SystemLocaleProvider::GetRegionInfo() {
    {
        std::lock_guard lock(State().mutex);
        if (State().region) return *State().region;
    }
    // Worked out afresh on each call and not stored, so the engine's current culture decides until
    // a region is set.
    return RegionInfo::CurrentRegion();
}

void SystemLocaleProvider::SetRegionInfo(RegionInfo region) {
    std::lock_guard lock(State().mutex);
    State().region = std::move(region);
}

void SystemLocaleProvider::Initialize() {
    engine::JavaObject locale;
    try {
        locale = engine::JavaClass(LocaleClassName).CallStatic<engine::JavaObject>("getDefault");
    } catch (const engine::JavaException& e) {
        // Without the platform's locale the program runs in the runtime's own culture.
        Log::WarningFormat("SystemLocaleProvider.Initialize: the default locale cannot be read: {0}", e.what());
        locale = engine::JavaObject();
    }
    // Reached with a null locale both after the exception above and when the call itself returned
    // none.
    if (!locale) {
        SetCultureInfo(CultureInfo::CurrentCulture());
        SetRegionInfo(RegionInfo::CurrentRegion());
        return;
    }
    try {
        const std::string country = locale.Call<std::string>("getCountry");
        auto region = RegionInfo::Create(country);
        // The region is stored before the language is read, so it stays in place when getLanguage
        // throws or the culture is refused.
        SetRegionInfo(region ? region.value() : RegionInfo::CurrentRegion());

        const std::string language = locale.Call<std::string>("getLanguage");
        auto culture = CultureInfo::Create(language + "-" + country);
        // A locale without a country gives "de-", which Create refuses; the second attempt with
        // "de" alone succeeds. An unknown country is dropped in the same way.
        if (!culture) culture = CultureInfo::Create(language);
        if (culture) {
            SetCultureInfo(culture.value());
        } else {
            // Nothing is stored here: an earlier culture stays, and with none set GetCultureInfo
            // keeps answering with the invariant one.
            Log::ErrorFormat("SystemLocaleProvider.Initialize: {0}", culture.error());
        }
    } catch (const engine::JavaException& e) {
        Log::ErrorFormat("SystemLocaleProvider.Initialize: {0}", e.what());
    }
    // Stands after the try block so that the locale is released after a caught exception too.
    locale.Dispose();
}

}  // namespace Mirelo
