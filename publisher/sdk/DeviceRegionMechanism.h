#pragma once
// DeviceRegionMechanism: the device's region as a two-letter country code. The device's
// native utility answers a three-letter code (ISO 3166-1 alpha-3); ConvertISO3ToISO2 turns it
// into the two-letter code for the countries of its table. A code outside the table, an empty
// answer and a failed call all give "": callers expect a two-letter code or nothing.
//
// A component on the facade's child "DeviceRegionMechanism"; LBSDK.GetDeviceRegion asks it.

#include <string>
#include <string_view>

#include "engine/scene/Component.h"

namespace Vandrel::Lumbra {

class DeviceRegionMechanism : public engine::Component {
public:
    static constexpr const char* NativeUtilsClass = "com.mirelo.nativeutils.NativeUtils";

    std::string GetDeviceLocalization() const;
    // Case-insensitive; "TAJ" gives "TJ" and "SCG" gives "CS", as the table names them.
    static std::string ConvertISO3ToISO2(std::string_view code);
};

}  // namespace Vandrel::Lumbra
