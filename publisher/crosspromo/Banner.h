#pragma once
// Banner: one cross-promotion banner in the publisher's native banner web view
// (com.vandrel.crosspromotion.WebViewBanner). The native view reports what happens through the
// banners' one listener, which BannerController dispatches to the banner by its id.

#include <memory>
#include <string>

#include "publisher/crosspromo/AndroidCallbackHandler.h"
#include "publisher/crosspromo/CrossPromoAdView.h"

namespace Mirelo::CrossPromo {

class Banner : public CrossPromoAdView {
public:
    static constexpr const char* JavaClassName = "com.vandrel.crosspromotion.WebViewBanner";

    Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
           DisplayedAdInfo info);

    void Show() override;
    void Click() override;
    void Hide() override;
    void Destroy() override;

    // The native show result.
    void OnBannerExecuted(bool success);
    // Marks the banner destroyed without a native call (the view replaced it).
    void DestroyInternal() { isDestroyed_ = true; }

    // The replacement map the host page receives: {"$asset_path_0$": "file://" + content path}.
    std::string ReplacementJson() const;

    // The one listener of all banners; none until the first show.
    static std::shared_ptr<AndroidCallbackHandler> callbackHandler();
    // Forgets the listener (tests start each case with a fresh view).
    static void ResetCallbackHandler();

protected:
    AdUnit Unit() const override { return AdUnit::Banner; }
    const char* Label() const override { return "banner"; }
};

}  // namespace Mirelo::CrossPromo
