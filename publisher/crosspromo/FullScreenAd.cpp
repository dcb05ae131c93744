#include "publisher/crosspromo/FullScreenAd.h"

#include <cstdio>
#include <map>

#include "engine/core/MainThread.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ComponentHostService.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/crosspromo/CrossPromoConfigNode.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

std::string FileUri(const std::string& path) {
    static constexpr const char* allowed = "-._~/!$&'()*+,;=:@";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::string_view(allowed).find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

FullScreenAd::FullScreenAd(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
                           DisplayedAdInfo info)
    : identifier_(std::move(identifier)),
      localHostAssetUrl_(std::move(localHostAssetUrl)),
      localContentAssetUrl_(std::move(localContentAssetUrl)),
      currentlyDisplayedAdInfo_(std::move(info)) {}

DisplayedAdInfo FullScreenAd::currentlyDisplayedAdInfo() const {
    std::lock_guard lock(infoMutex_);
    return currentlyDisplayedAdInfo_;
}

std::string FullScreenAd::ReplacementJson() const {
    const std::map<std::string, std::string> replacements{
        {"$asset_path_0$", FileUri(localContentAssetUrl_)}, {CrossPromoConfigNode::VideoPauseJsCallString, "\n"}};
    return Json::SerializeToString(replacements);
}

void FullScreenAd::RaiseShowFailedLater() {
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    engine::MainThread::Post([weak] {
        if (auto self = weak.lock()) self->ShowFailed.Invoke();
    });
}

bool FullScreenAd::CanBeUsed() {
    if (!isDestroyed_) return true;
    Exceptions::Throw(InvalidOperationException(DisposedMessage));
    return false;
}

void FullScreenAd::Show() {
    if (isDestroyed_) {
        RaiseShowFailedLater();
        CanBeUsed();
        return;
    }
    const std::string json = ReplacementJson();
    Log::Info(std::string("[CP] Show ") + Label() + " with id " + identifier_ + ".\nHost asset " + localHostAssetUrl_ +
              "\nContents:" + json);
    engine::JavaClass view(JavaClassName());
    try {
        view.CallStatic<void>("SetAdEventListener", std::make_shared<AndroidCallbackHandler>(EventCallback()));
        view.CallStatic<void>(ShowMethodName(), identifier_, localHostAssetUrl_, json);
    } catch (const std::exception& e) {
        view.Dispose();
        Log::ErrorFormat("[CP] Could not show {0} {1}.\n{2}", std::string(Label()), identifier_, std::string(e.what()));
        RaiseShowFailedLater();
        return;
    }
    view.Dispose();
}

void FullScreenAd::Click() { engine::Forget(RunClick(shared_from_this()), "cross-promotion click"); }

engine::Task<void> FullScreenAd::RunClick(std::shared_ptr<FullScreenAd> self) {
    try {
        CrossPromoService* service = CrossPromoService::Running();
        if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
        const bool result = co_await service->ExecuteClickAsync(self->Unit(), self->currentlyDisplayedAdInfo());
        {
            std::lock_guard lock(self->infoMutex_);
            self->currentlyDisplayedAdInfo_.alreadyClicked = result;
        }
        self->Clicked.Invoke();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

void FullScreenAd::Impress() {
    if (impressionTracked_.exchange(true)) return;
    if (CrossPromoService* service = CrossPromoService::Running()) {
        service->ExecuteImpression(Unit(), currentlyDisplayedAdInfo(), true);
    } else {
        Log::Error("[CP] The cross-promotion service is not running; the impression is not reported.");
    }
}

void FullScreenAd::OnAdExecuted(bool success) {
    if (success) {
        Impress();
        Shown.Invoke();
    } else {
        ShowFailed.Invoke();
    }
}

namespace {

engine::Routine AfterAFrame(std::function<void()> work) {
    co_await engine::NextFrame{};
    work();
}

}  // namespace

void FullScreenAd::RunAfterAFrame(std::function<void()> work) {
    if (IComponentHostService* host = Core::ComponentHost()) {
        if (host->StartRoutine(AfterAFrame(work)).IsValid()) return;
    }
    engine::MainThread::Post(std::move(work));
}

}  // namespace Mirelo::CrossPromo
