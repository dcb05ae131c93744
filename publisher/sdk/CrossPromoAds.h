#pragma once
// What the three ad mechanisms share: where they get cross-promotion ads, where they read
// their remote values, and how those values parse.
//
// The ad source is the running cross-promotion service's GetAd (none while no service runs);
// the value reader is LBSDK::GetParameter. Tests put scripted ones in their place. Numbers
// parse in the invariant culture: a remote "2.5" means two and a half seconds on a device
// whose culture writes a decimal comma too.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Vandrel::Lumbra {

struct CrossPromoAds {
    using Source = std::function<std::shared_ptr<Mirelo::CrossPromo::IAd>(Mirelo::CrossPromo::AdUnit)>;
    using Reader = std::function<std::string(const std::string&)>;

    static Source& AdSource();
    static Reader& Parameters();
    // Puts the service's GetAd and LBSDK::GetParameter back.
    static void Reset();

    static std::shared_ptr<Mirelo::CrossPromo::IAd> GetAd(Mirelo::CrossPromo::AdUnit unit);
    static std::string GetParameter(const std::string& key);

    static std::optional<int> ParseInt(const std::string& text);
    static std::optional<float> ParseFloat(const std::string& text);
};

// The four handlers a mechanism adds to a cross-promotion ad, so that it removes exactly those.
struct AdSubscriptions {
    Mirelo::CrossPromo::IAd::Token shown = 0, hidden = 0, showFailed = 0, clicked = 0;

    void Remove(Mirelo::CrossPromo::IAd& ad) {
        ad.RemoveShown(shown);
        ad.RemoveHidden(hidden);
        ad.RemoveShowFailed(showFailed);
        ad.RemoveClicked(clicked);
        *this = {};
    }
};

}  // namespace Vandrel::Lumbra
