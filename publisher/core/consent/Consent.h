#pragma once
// The player's privacy consents as the publisher's services exchange them.
//
// Sections:
//   1. ConsentType and ConsentStatus, with their names for log lines
//   2. Consent and ConsentViewResult
//   3. IConsentView: a dialog that asks for one or more kinds of consent
//   4. ConsentConfigNode: which views ask for which types, read from "consent"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/json/JsonSerializer.h"

namespace Mirelo {

// ---- 1. Types and statuses ----------------------------------------------------------------------

enum class ConsentType : std::int32_t { None = 0, Legal = 1, AdvertisingIdentifier = 2, All = 3 };
enum class ConsentStatus : std::int32_t { Unknown = 0, Granted = 1, Denied = 2 };

constexpr ConsentType operator|(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr ConsentType operator&(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr ConsentType operator~(ConsentType a) { return static_cast<ConsentType>(~static_cast<std::int32_t>(a)); }
inline ConsentType& operator|=(ConsentType& a, ConsentType b) { return a = a | b; }
// True when the two share at least one bit.
constexpr bool Overlaps(ConsentType a, ConsentType b) { return (a & b) != ConsentType::None; }
// True when every bit of `part` is in `whole`.
constexpr bool Covers(ConsentType whole, ConsentType part) { return (part & ~whole) == ConsentType::None; }

// "Legal", "AdvertisingIdentifier", "All", "None", or a comma-separated list of flags (with the
// number of any bits no name stands for), as the flags read in log lines.
std::string ToString(ConsentType type);
std::string ToString(ConsentStatus status);

}  // namespace Mirelo

// Names in the configuration document: "Legal", "AdvertisingIdentifier", ... as well as numbers.
template <>
struct Mirelo::JsonEnumNames<Mirelo::ConsentType> {
    static constexpr std::array<std::pair<Mirelo::ConsentType, std::string_view>, 4> names{{
        {Mirelo::ConsentType::None, "None"},
        {Mirelo::ConsentType::Legal, "Legal"},
        {Mirelo::ConsentType::AdvertisingIdentifier, "AdvertisingIdentifier"},
        {Mirelo::ConsentType::All, "All"},
    }};
    static constexpr bool serializeAsString = false;
};
template <>
struct Mirelo::JsonEnumNames<Mirelo::ConsentStatus> {
    static constexpr std::array<std::pair<Mirelo::ConsentStatus, std::string_view>, 3> names{{
        {Mirelo::ConsentStatus::Unknown, "Unknown"},
        {Mirelo::ConsentStatus::Granted, "Granted"},
        {Mirelo::ConsentStatus::Denied, "Denied"},
    }};
    static constexpr bool serializeAsString = false;
};

namespace Mirelo {

// ---- 2. Records ---------------------------------------------------------------------------------

// One answer: for an outside service (by the consent platform's template id) or, without an
// identifier, for the advertising identifier.
class Consent {
public:
    Consent(ConsentType type, std::string serviceIdentifier, ConsentStatus status)
        : type_(type), serviceIdentifier_(std::move(serviceIdentifier)), status_(status) {}
    Consent(ConsentType type, ConsentStatus status) : Consent(type, std::string(), status) {}

    ConsentType Type() const { return type_; }
    const std::string& ServiceIdentifier() const { return serviceIdentifier_; }
    ConsentStatus Status() const { return status_; }

    bool operator==(const Consent&) const = default;

private:
    ConsentType type_;
    std::string serviceIdentifier_;
    ConsentStatus status_;
};

// What a view (or the service, for a whole request) answers. An empty Error means success.
class ConsentViewResult {
public:
    explicit ConsentViewResult(std::vector<Consent> consents) : consents_(std::move(consents)) {}
    ConsentViewResult(std::vector<Consent> consents, std::string error, std::map<ConsentType, std::string> consentErrors)
        : error_(std::move(error)), consentErrors_(std::move(consentErrors)), consents_(std::move(consents)) {}
    explicit ConsentViewResult(std::string error) : error_(std::move(error)) {}

    const std::string& Error() const { return error_; }
    bool HasError() const { return !error_.empty(); }
    const std::map<ConsentType, std::string>& ConsentErrors() const { return consentErrors_; }
    const std::vector<Consent>& Consents() const { return consents_; }

private:
    std::string error_;
    std::map<ConsentType, std::string> consentErrors_;
    std::vector<Consent> consents_;
};

// ---- 3. IConsentView ----------------------------------------------------------------------------

// A consent dialog. The service makes a new view object (by its registered class name) for
// every request and drops it once the request is answered, so views keep no state of their
// own: the platform behind them remembers the answers.
class IConsentView {
public:
    virtual ~IConsentView() = default;
    virtual ConsentType SupportedConsentTypes() const = 0;
    // Shows the dialog when the platform needs one and answers with the current consents.
    virtual engine::Task<ConsentViewResult> Show() = 0;
    // Opens the full settings page.
    virtual engine::Task<ConsentViewResult> ShowLegalConsentManagement() = 0;
};

// ---- 4. Configuration ---------------------------------------------------------------------------

struct ConsentTypeViewConfiguration {
    ConsentType consentType = ConsentType::None;
    // The view's registered class name (former names are accepted).
    std::string consentViewTypeName;
    bool askForConsentAutomatically = false;

    template <class V>
    void Fields(V& v) {
        v("consentType", consentType);
        v("consentViewTypeName", consentViewTypeName);
        v("askForConsentAutomatically", askForConsentAutomatically);
    }
};

class ConsentConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "consent";
    std::vector<ConsentTypeViewConfiguration> consentTypeViewConfigurations;

    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("consentTypeViewConfigurations", consentTypeViewConfigurations);
    }
};

}  // namespace Mirelo
