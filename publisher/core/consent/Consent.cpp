/*
 * Turns consent types and statuses into the text used in log lines, and registers IConsentView so
 * that concrete view classes can be registered with it as their base.
 */
#include "publisher/core/consent/Consent.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Mirelo::IConsentView);

namespace Mirelo {

std::string ToString(ConsentType type) {
    switch (type) {
        case ConsentType::None:
            return "None";
        case ConsentType::Legal:
            return "Legal";
        case ConsentType::AdvertisingIdentifier:
            return "AdvertisingIdentifier";
        case ConsentType::All:
            return "All";
    }
    // A combination outside the named values: its known flags, then the bits no name covers.
    std::string text;
    auto append = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (Overlaps(type, ConsentType::Legal)) append("Legal");
    if (Overlaps(type, ConsentType::AdvertisingIdentifier)) append("AdvertisingIdentifier");
    // The values 0 to 3 have all returned above, so a bit beyond them is set here and the text
    // never ends up empty. For 5, "Legal" is already in the text, 5 & ~3 leaves 4, and the result
    // is "Legal, 4".
    const std::int32_t rest = static_cast<std::int32_t>(type & ~ConsentType::All);
    if (rest != 0) append(std::to_string(rest));
    return text;
}

std::string ToString(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::Granted:
            return "Granted";
        case ConsentStatus::Denied:
            return "Denied";
    }
    return std::to_string(static_cast<std::int32_t>(status));
}

}  // namespace Mirelo
