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
    : identifier_(std::move(identifier)),
      localHostAssetUrl_(std::move(localHostAssetUrl)),
      localContentAssetUrl_(std::move(localContentAssetUrl)),
      currentlyDisplayedAdInfo_(std::move(info)) {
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

DisplayedAdInfo Banner::currentlyDisplayedAdInfo() const {
    std::lock_guard lock(infoMutex_);
    return currentlyDisplayedAdInfo_;
}

std::string Banner::ReplacementJson() const {
    const std::map<std::string, std::string> replacements{{"$asset_path_0$", "file://" + localContentAssetUrl_}};
    return Json::SerializeToString(replacements);
}

void Banner::Show() {
    if (isDestroyed_) {
        Exceptions::Throw(InvalidOperationException(DisposedMessage));
        return;
    }
    const std::string json = ReplacementJson();
    Log::Info("[CP] Show banner with id " + identifier_ + ".\nHost asset " + localHostAssetUrl_ + "\nContents:" + json);
    std::shared_ptr<AndroidCallbackHandler> fresh;
    {
        std::lock_guard lock(HandlerMutex());
        if (!HandlerSlot()) {
            HandlerSlot() = std::make_shared<AndroidCallbackHandler>(&BannerController::HandleAdEvent);
            fresh = HandlerSlot();
        }
    }
    if (fresh) CallBannerView("SetAdEventListener", fresh);
    CallBannerView("ShowBanner", identifier_, localHostAssetUrl_, json);
}

void Banner::Hide() {
    Log::Info("[CP] Hide banner");
    CallBannerView("HideBanner");
    Hidden.Invoke();
}

void Banner::Destroy() {
    isDestroyed_ = true;
    CallBannerView("UnloadBanner");
}

void Banner::Impress() {
    if (impressionTracked_.exchange(true)) return;
    if (CrossPromoService* service = CrossPromoService::Running()) {
        service->ExecuteImpression(AdUnit::Banner, currentlyDisplayedAdInfo(), true);
    } else {
        Log::Error("[CP] The cross-promotion service is not running; the banner impression is not reported.");
    }
}

void Banner::Click() { engine::Forget(RunClick(shared_from_this()), "cross-promotion banner click"); }

engine::Task<void> Banner::RunClick(std::shared_ptr<Banner> self) {
    try {
        Log::Info("CP Banner has been clicked.");
        CrossPromoService* service = CrossPromoService::Running();
        if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
        const bool result = co_await service->ExecuteClickAsync(AdUnit::Banner, self->currentlyDisplayedAdInfo());
        {
            std::lock_guard lock(self->infoMutex_);
            self->currentlyDisplayedAdInfo_.alreadyClicked = result;
        }
        self->Clicked.Invoke();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

void Banner::OnBannerExecuted(bool success) {
    if (success) {
        Impress();
        Shown.Invoke();
    } else {
        ShowFailed.Invoke();
        Destroy();
    }
}

}  // namespace Mirelo::CrossPromo
