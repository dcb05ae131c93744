/*
 * Gives the ad mechanisms replaceable access to ads and remote values, plus number parsing. GetAd
 * and GetParameter go through two function slots, and whatever is assigned to a slot serves later
 * calls until Reset restores the defaults.
 */
#include "publisher/sdk/CrossPromoAds.h"

#include "engine/text/Culture.h"
#include "engine/text/NumberText.h"
#include "publisher/crosspromo/CrossPromoService.h"
#include "publisher/sdk/LBSDK.h"

namespace Vandrel::Lumbra {

namespace {

std::shared_ptr<Mirelo::CrossPromo::IAd> ServiceAd(Mirelo::CrossPromo::AdUnit unit) {
    auto* service = Mirelo::CrossPromo::CrossPromoService::Running();
    return service ? service->GetAd(unit) : nullptr;
}

}  // namespace

// Returns the slot itself, so a caller can assign a new source through the reference.
CrossPromoAds::Source& CrossPromoAds::AdSource() {
    static Source source = ServiceAd;
    return source;
}

CrossPromoAds::Reader& CrossPromoAds::Parameters() {
    static Reader reader = [](const std::string& key) { return LBSDK::GetParameter(key); };
    return reader;
}

void CrossPromoAds::Reset() {
    AdSource() = ServiceAd;
    Parameters() = [](const std::string& key) { return LBSDK::GetParameter(key); };
}

std::shared_ptr<Mirelo::CrossPromo::IAd> CrossPromoAds::GetAd(Mirelo::CrossPromo::AdUnit unit) {
    const Source& source = AdSource();
    // An empty slot gives null here, as calling an empty std::function would throw.
    return source ? source(unit) : nullptr;
}

std::string CrossPromoAds::GetParameter(const std::string& key) {
    const Reader& reader = Parameters();
    return reader ? reader(key) : std::string();
}

std::optional<int> CrossPromoAds::ParseInt(const std::string& text) {
    auto parsed = engine::ParseInt(text, engine::Culture::Invariant());
    // Failure becomes nullopt, which lets each caller choose its own fallback.
    if (!parsed) return std::nullopt;
    return parsed.value();
}

std::optional<float> CrossPromoAds::ParseFloat(const std::string& text) {
    auto parsed = engine::ParseFloat(text, engine::Culture::Invariant());
    if (!parsed) return std::nullopt;
    return parsed.value();
}

}  // namespace Vandrel::Lumbra
