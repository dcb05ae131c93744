#pragma once
// Banner: one cross-promotion banner in the publisher's native banner web view
// (com.vandrel.crosspromotion.WebViewBanner). The native view reports what happens through the
// banners' one listener, which BannerController dispatches to the banner by its id.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Event.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AndroidCallbackHandler.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class Banner : public IAd, public std::enable_shared_from_this<Banner> {
public:
    static constexpr const char* JavaClassName = "com.vandrel.crosspromotion.WebViewBanner";
    static constexpr const char* DisposedMessage =
        "This ad is disposed and should no longer be used. Request new ad through the service.";

    Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
           DisplayedAdInfo info);

    Token AddShown(Handler handler) override { return Shown.Add(std::move(handler)).id; }
    void RemoveShown(Token token) override { Shown.Remove({token}); }
    Token AddHidden(Handler handler) override { return Hidden.Add(std::move(handler)).id; }
    void RemoveHidden(Token token) override { Hidden.Remove({token}); }
    Token AddShowFailed(Handler handler) override { return ShowFailed.Add(std::move(handler)).id; }
    void RemoveShowFailed(Token token) override { ShowFailed.Remove({token}); }
    Token AddClicked(Handler handler) override { return Clicked.Add(std::move(handler)).id; }
    void RemoveClicked(Token token) override { Clicked.Remove({token}); }

    void Show() override;
    void Click() override;
    void Hide() override;
    void Destroy() override;
    void Impress() override;

    // The native show result.
    void OnBannerExecuted(bool success);
    // Marks the banner destroyed without a native call (the view replaced it).
    void DestroyInternal() { isDestroyed_ = true; }

    const std::string& identifier() const { return identifier_; }
    bool isDestroyed() const { return isDestroyed_; }
    bool impressionTracked() const { return impressionTracked_; }
    DisplayedAdInfo currentlyDisplayedAdInfo() const;

    // The replacement map the host page receives: {"$asset_path_0$": "file://" + content path}.
    std::string ReplacementJson() const;

    // The one listener of all banners; none until the first show.
    static std::shared_ptr<AndroidCallbackHandler> callbackHandler();
    // Forgets the listener (tests start each case with a fresh view).
    static void ResetCallbackHandler();

    engine::SyncEvent<> Shown;
    engine::SyncEvent<> Hidden;
    engine::SyncEvent<> ShowFailed;
    engine::SyncEvent<> Clicked;

private:
    static engine::Task<void> RunClick(std::shared_ptr<Banner> self);

    std::atomic<bool> isDestroyed_{false};
    std::string identifier_;
    std::string localHostAssetUrl_;
    std::string localContentAssetUrl_;
    std::atomic<bool> impressionTracked_{false};
    mutable std::mutex infoMutex_;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
};

}  // namespace Mirelo::CrossPromo
