/*
 * Starts a full-screen ad through static Java calls and turns the outcome into the ad's events.
 * Show packs the page replacements as JSON and hands them over with the id and host page, using
 * names and a callback supplied by the subclass; the result comes back through OnAdExecuted.
 * Failures found inside Show are posted instead, so ShowFailed handlers do not run within the
 * caller's own Show call.
 */
#include "publisher/crosspromo/FullScreenAd.h"

#include <cstdio>
#include <map>

#include "engine/core/MainThread.h"
#include "engine/routines/Routine.h"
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
        // The byte is unsigned because isalnum is undefined for negative values. '%' is not in the
        // list, so a literal one becomes "%25".
        if (std::isalnum(c) || std::string_view(allowed).find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the terminator: a space gives "%20", and a two-byte
            // UTF-8 letter gives two escapes, such as "%C3%A9".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

std::string FullScreenAd::ReplacementJson() const {
    const std::map<std::string, std::string> replacements{
        {"$asset_path_0$", FileUri(localContentAssetUrl())}, {CrossPromoConfigNode::VideoPauseJsCallString, "\n"}};
    return Json::SerializeToString(replacements);
}

void FullScreenAd::RaiseShowFailedLater() {
    std::weak_ptr<CrossPromoAdView> weak = weak_from_this();
    // The queued call holds only a weak pointer, so an ad released before the queue drains raises
    // nothing.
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
        // Queued before CanBeUsed, so the failure is still raised if the error report leaves this
        // function by exception.
        RaiseShowFailedLater();
        CanBeUsed();
        return;
    }
    const std::string json = ReplacementJson();
    Log::Info(std::string("[CP] Show ") + Label() + " with id " + identifier() + ".\nHost asset " + localHostAssetUrl() +
              "\nContents:" + json);
    engine::JavaClass view(JavaClassName());
    try {
        view.CallStatic<void>("SetAdEventListener", std::make_shared<AndroidCallbackHandler>(EventCallback()));
        view.CallStatic<void>(ShowMethodName(), identifier(), localHostAssetUrl(), json);
    } catch (const std::exception& e) {
        view.Dispose();
        Log::ErrorFormat("[CP] Could not show {0} {1}.\n{2}", std::string(Label()), identifier(), std::string(e.what()));
        RaiseShowFailedLater();
        return;
    }
    view.Dispose();
}

void FullScreenAd::OnAdExecuted(bool success) {
    if (success) {
        // The impression goes first, so it is under way before any Shown handler runs.
        Impress();
        Shown.Invoke();
    } else {
        ShowFailed.Invoke();
    }
}

void FullScreenAd::StartHideRoutine(engine::Routine routine, std::function<void()> finish) {
    if (IComponentHostService* host = Core::ComponentHost()) {
        // The routine is moved away even when the host returns an invalid handle, so the fallback
        // below relies on finish alone.
        if (host->StartRoutine(std::move(routine)).IsValid()) return;
    }
    engine::MainThread::Post(std::move(finish));
}

}  // namespace Mirelo::CrossPromo
