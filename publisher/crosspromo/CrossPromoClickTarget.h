#pragma once
// CrossPromoClickTarget: where a tap on one app of the more-games page may lead, store by store,
// as a source of more-games data describes it. The click target of the ads does not read it:
// their store links come from the creative's own fields.

#include <string>

namespace Mirelo::CrossPromo {

struct CrossPromoAppStoreClickTarget {
    std::string url;
    bool useDefaultPage = false;
    std::string appleId;
    std::string productPageId;

    template <class V>
    void Fields(V& v) {
        v("url", url);
        v("useDefaultPage", useDefaultPage);
        v("appleId", appleId);
        v("productPageId", productPageId);
    }
};

struct CrossPromoWebTarget {
    std::string url;

    template <class V>
    void Fields(V& v) {
        v("url", url);
    }
};

// One Android store: its page address, or the store's default page, for a package name.
struct CrossPromoAndroidTarget {
    std::string url;
    bool useDefaultPage = false;
    std::string bundleId;
    std::string utmSource;

    template <class V>
    void Fields(V& v) {
        v("url", url);
        v("useDefaultPage", useDefaultPage);
        v("bundleId", bundleId);
        v("utmSource", utmSource);
    }
};

struct CrossPromoClickTarget {
    CrossPromoAppStoreClickTarget appStore;
    CrossPromoWebTarget web;
    CrossPromoAndroidTarget googlePlay;
    CrossPromoAndroidTarget amazonStore;
    CrossPromoAndroidTarget samsungStore;

    template <class V>
    void Fields(V& v) {
        v("appStore", appStore);
        v("web", web);
        v("googlePlay", googlePlay);
        v("amazonStore", amazonStore);
        v("samsungStore", samsungStore);
    }
};

}  // namespace Mirelo::CrossPromo
