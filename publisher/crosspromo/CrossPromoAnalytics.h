#pragma once
// CrossPromoAnalytics: the tracking calls of one app of the more-games page, as a source of
// more-games data describes them: the addresses to call, and how, on a click and on an
// impression. The impression targets of the ads do not read it: an ad carries its own tracking
// addresses.

#include <string>
#include <vector>

namespace Mirelo::CrossPromo {

struct CrossPromoAnalyticsItem {
    std::string uri;
    std::string method;

    template <class V>
    void Fields(V& v) {
        v("uri", uri);
        v("method", method);
    }
};

struct CrossPromoAnalytics {
    std::vector<CrossPromoAnalyticsItem> onClick;
    std::vector<CrossPromoAnalyticsItem> onImpression;

    template <class V>
    void Fields(V& v) {
        v("onClick", onClick);
        v("onImpression", onImpression);
    }
};

}  // namespace Mirelo::CrossPromo
