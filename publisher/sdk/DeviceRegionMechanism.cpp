/*
 * Asks the device's Java utility for its country and translates the answer through a sorted table.
 * GetDeviceLocalization makes the Java call and passes the text to ConvertISO3ToISO2, which can
 * also be used alone because it needs no device or instance. Failures along the way end in an
 * empty string, so callers have one case to handle.
 */
#include "publisher/sdk/DeviceRegionMechanism.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Vandrel::Lumbra::DeviceRegionMechanism, engine::Component);

namespace Vandrel::Lumbra {

namespace {

using CodePair = std::pair<std::string_view, std::string_view>;

// Sorted by the three-letter code, for the binary search below.
constexpr std::array<CodePair, 126> Iso3ToIso2 = {{
    {"AFG", "AF"}, {"ALB", "AL"}, {"ARE", "AE"}, {"ARG", "AR"}, {"ARM", "AM"}, {"AUS", "AU"}, {"AUT", "AT"},
    {"AZE", "AZ"}, {"BEL", "BE"}, {"BGD", "BD"}, {"BGR", "BG"}, {"BHR", "BH"}, {"BIH", "BA"}, {"BLR", "BY"},
    {"BLZ", "BZ"}, {"BOL", "BO"}, {"BRA", "BR"}, {"BRN", "BN"}, {"CAN", "CA"}, {"CHE", "CH"}, {"CHL", "CL"},
    {"CHN", "CN"}, {"COL", "CO"}, {"CRI", "CR"}, {"CZE", "CZ"}, {"DEU", "DE"}, {"DNK", "DK"}, {"DOM", "DO"},
    {"DZA", "DZ"}, {"ECU", "EC"}, {"EGY", "EG"}, {"ESP", "ES"}, {"EST", "EE"}, {"ETH", "ET"}, {"FIN", "FI"},
    {"FRA", "FR"}, {"FRO", "FO"}, {"GBR", "GB"}, {"GEO", "GE"}, {"GRC", "GR"}, {"GRL", "GL"}, {"GTM", "GT"},
    {"HKG", "HK"}, {"HND", "HN"}, {"HRV", "HR"}, {"HUN", "HU"}, {"IDN", "ID"}, {"IND", "IN"}, {"IRL", "IE"},
    {"IRN", "IR"}, {"IRQ", "IQ"}, {"ISL", "IS"}, {"ISR", "IL"}, {"ITA", "IT"}, {"JAM", "JM"}, {"JOR", "JO"},
    {"JPN", "JP"}, {"KAZ", "KZ"}, {"KEN", "KE"}, {"KGZ", "KG"}, {"KHM", "KH"}, {"KOR", "KR"}, {"KWT", "KW"},
    {"LAO", "LA"}, {"LBN", "LB"}, {"LBY", "LY"}, {"LIE", "LI"}, {"LKA", "LK"}, {"LTU", "LT"}, {"LUX", "LU"},
    {"LVA", "LV"}, {"MAC", "MO"}, {"MAR", "MA"}, {"MCO", "MC"}, {"MDV", "MV"}, {"MEX", "MX"}, {"MKD", "MK"},
    {"MLT", "MT"}, {"MNE", "ME"}, {"MNG", "MN"}, {"MYS", "MY"}, {"NGA", "NG"}, {"NIC", "NI"}, {"NLD", "NL"},
    {"NOR", "NO"}, {"NPL", "NP"}, {"NZL", "NZ"}, {"OMN", "OM"}, {"PAK", "PK"}, {"PAN", "PA"}, {"PER", "PE"},
    {"PHL", "PH"}, {"POL", "PL"}, {"PRI", "PR"}, {"PRT", "PT"}, {"PRY", "PY"}, {"QAT", "QA"}, {"ROU", "RO"},
    {"RUS", "RU"}, {"RWA", "RW"}, {"SAU", "SA"}, {"SCG", "CS"}, {"SEN", "SN"}, {"SGP", "SG"}, {"SLV", "SV"},
    {"SRB", "RS"}, {"SVK", "SK"}, {"SVN", "SI"}, {"SWE", "SE"}, {"SYR", "SY"}, {"TAJ", "TJ"}, {"THA", "TH"},
    {"TKM", "TM"}, {"TTO", "TT"}, {"TUN", "TN"}, {"TUR", "TR"}, {"TWN", "TW"}, {"UKR", "UA"}, {"URY", "UY"},
    {"USA", "US"}, {"UZB", "UZ"}, {"VEN", "VE"}, {"VNM", "VN"}, {"YEM", "YE"}, {"ZAF", "ZA"}, {"ZWE", "ZW"},
}};
// The binary search needs this order, so an entry put in the wrong place stops the build. An array
// size larger than the list fails here too, because the empty pairs left at the end would sort
// before "ZWE".
static_assert(std::is_sorted(Iso3ToIso2.begin(), Iso3ToIso2.end()));

}  // namespace

std::string DeviceRegionMechanism::GetDeviceLocalization() const {
    std::string answer;
    try {
        engine::JavaClass utils(NativeUtilsClass);
        auto instance = utils.GetStatic<engine::JavaObject>("instance");
        // A null instance leaves the answer empty, and the conversion turns that into an empty
        // result without a warning.
        if (!instance.IsNull()) answer = instance.Call<std::string>("getISOCountry");
    } catch (const engine::JavaException& error) {
        engine::Debug::LogWarning(std::string("DeviceRegionMechanism :: getISOCountry failed: ") + error.what());
        return {};
    }
    return ConvertISO3ToISO2(answer);
}

// "deu" becomes "DEU" and gives "DE". A two-letter code is not passed through: "DE" stops at the
// entry "DEU", does not equal it and gives "".
std::string DeviceRegionMechanism::ConvertISO3ToISO2(std::string_view code) {
    std::string upper(code);
    // Only a to z are changed, so the result does not depend on the device's locale.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    auto found = std::lower_bound(Iso3ToIso2.begin(), Iso3ToIso2.end(), upper,
                                  [](const CodePair& entry, const std::string& key) { return entry.first < key; });
    // lower_bound gives the first entry not below the key, which need not be a match: "DEX" lands
    // on "DNK". A key past "ZWE" gives end(), so that is tested before the entry is read.
    if (found == Iso3ToIso2.end() || found->first != upper) return {};
    return std::string(found->second);
}

}  // namespace Vandrel::Lumbra
