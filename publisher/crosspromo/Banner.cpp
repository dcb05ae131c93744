/*
 * Drives the native banner view for one banner through static Java calls. Show sets up the shared
 * listener on first use and then passes the view the id, the host page and the replacement map.
 * The result comes back through BannerController to OnBannerExecuted, which raises Shown or
 * ShowFailed. After Destroy or DestroyInternal the banner cannot be shown again.
 */
#include "publisher/crosspromo/Banner.h"

#include <map>

#include "publisher/core/json/Json.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AndroidCallbackHandler>& HandlerSlot() {
    static std::shared_ptr<AndroidCallbackHandler> handler;
    return handler;
}

// Runs during static initialization, so the type is tied to its ad unit without any banner having
// been created.
const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(Banner), AdUnit::Banner);
    return true;
}();

// One static call on the banner view; the class reference goes also when the call fails.
template <class... A>
void CallBannerView(std::string_view method, A&&... args) {
    engine::JavaClass view(Banner::JavaClassName);
    try {
        view.CallStatic<void>(method, std::forward<A>(args)...);
    } catch (...) {
        view.Dispose();
        throw;
    }
    view.Dispose();
}

}  // namespace

Banner::Banner(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
               DisplayedAdInfo info)
    : CrossPromoAdView(std::move(identifier), std::move(localHostAssetUrl), std::move(localContentAssetUrl),
                       std::move(info)) {
    (void)registered;
}

std::shared_ptr<AndroidCallbackHandler> Banner::callbackHandler() {
    std::lock_guard lock(HandlerMutex());
    return HandlerSlot();
}

void Banner::ResetCallbackHandler() {
    std::lock_guard lock(HandlerMutex());
    HandlerSlot().reset();
}

std::string Banner::ReplacementJson() const {
    const std::map<std::string, std::string> replacements{{"$asset_path_0$", "file://" + localContentAssetUrl()}};
    return Json::SerializeToString(replacements);
}

void Banner::Show() {
    if (isDestroyed_) {
        Exceptions::Throw(InvalidOperationException(DisposedMessage));
        return;
    }
    const std::string json = ReplacementJson();
    Log::Info("[CP] Show banner with id " + identifier() + ".\nHost asset " + localHostAssetUrl() + "\nContents:" + json);
    std::shared_ptr<AndroidCallbackHandler> fresh;
    {
        std::lock_guard lock(HandlerMutex());
        if (!HandlerSlot()) {
            HandlerSlot() = std::make_shared<AndroidCallbackHandler>(&BannerController::HandleAdEvent);
            fresh = HandlerSlot();
        }
    }
    // Only the call that created the listener has it in fresh, so it is registered once until
    // ResetCallbackHandler clears the slot. This must come before ShowBanner, or the view could
    // report the result with no listener set. The mutex is already released, so a callback during
    // the native call cannot block on it.
    if (fresh) CallBannerView("SetAdEventListener", fresh);
    CallBannerView("ShowBanner", identifier(), localHostAssetUrl(), json);
}

void Banner::Hide() {
    Log::Info("[CP] Hide banner");
    CallBannerView("HideBanner");
    // Raised here because the controller only logs the view's own "hidden" event.
    Hidden.Invoke();
}

void Banner::Destroy() {
    // Set before the native call, so Show is refused from here on even if that call throws.
    isDestroyed_ = true;
    CallBannerView("UnloadBanner");
}

void Banner::Click() {
    Log::Info("CP Banner has been clicked.");
    CrossPromoAdView::Click();
}

void Banner::OnBannerExecuted(bool success) {
    if (success) {
        Impress();
        Shown.Invoke();
    } else {
        // Listeners hear of the failure before the banner is unloaded.
        ShowFailed.Invoke();
        Destroy();
    }
}

}  // namespace Mirelo::CrossPromo
